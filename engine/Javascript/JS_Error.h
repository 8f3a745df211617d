#pragma once
// The Error prototype and its six kinds (EvalError, RangeError, ReferenceError, SyntaxError, TypeError,
// URIError): every exception the runtime raises itself is one of them, and scripts make them with or
// without `new`.

// Installs the seven prototypes and constructors, then adds the constructors to the global object.
void Error_Setup();
