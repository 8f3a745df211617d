#pragma once
// The methods of the Array prototype: joining, stack and queue operations, slicing and searching (the
// generic ones work on any object through its properties, the store methods on an Array's cells), and
// sort with the callback-driven iteration methods (JS_ArraySort).

class QQObjectBase;

// Adds every method to the Array prototype, in the prototype's order.
void Array_AddMethods(QQObjectBase* prototype);
