// law tool stand-in 1.0.0
