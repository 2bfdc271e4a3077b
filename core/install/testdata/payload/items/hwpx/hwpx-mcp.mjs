// document tool stand-in 1.2.0
