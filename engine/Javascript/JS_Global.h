#pragma once
// The global object and the library set-up of the script-object runtime: run once per package load, only
// when the package asks for object-style scripts. The built-ins object ("kj") carries every built-in
// function, named constant and script-visible built-in variable as properties, and is the scope searched
// after the global scope.

class QQObjectBase;

// The head of the scope chain names are looked up in (the global object once the package is loaded).
extern QQObjectBase* JS_GlobalScope;
// The object holding the engine's built-ins as properties; null before the set-up.
extern QQObjectBase* JS_BuiltinsObject;

// Builds the whole library in its fixed order: Function, the global object and built-ins object, Object,
// Array, String, Math, Boolean, the Error kinds, Number, Date, RegExp and JSON.
void JS_Library_Setup();
// The global object's own values and functions, the built-ins object, "kj" and "global".
void JS_GlobalObject_Setup();
// The global "resource" object (enumerable): one property per existing asset, named after it, holding its
// index. Kinds in order: objects, sprites, legacy sounds, audio sounds, backgrounds, paths, fonts, time
// lines, scripts, rooms, shaders; a name in two kinds keeps the later kind's index. Made after the package
// is read, only for object-style packages.
void JS_CreateResourceObject();
// Forgets the set-up's objects; the global scope is the global object again (a new package load, tests).
void JS_Library_Reset();
