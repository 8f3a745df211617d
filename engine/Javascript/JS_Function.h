#pragma once
// Function objects of the script-object runtime.

class QQObjectBase;

// True when the object (not null) is a function or method object.
bool JS_IsFunction(const QQObjectBase* object);
