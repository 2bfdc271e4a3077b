// LF form of the same kind of script.
console.log('lf');
