// Layers, their elements, background, sprite and tile elements, the target room and the forced depth.
// Every function acts on the target room (layer_set_target_room), else the current room.

#include "Function/Function_Layer.h"

#include <vector>
#include "Object/Instance.h"
#include "Object/Object_Class.h"
#include "Room/CRoom.h"
#include "Room/Room_Layers.h"
#include "Run/Run_Step.h"
#include "Base/Console.h"
#include "Base/ErrorReport.h"

namespace layer_builtins {

// Script functions that query and change a room's layers and the elements on them, plus the tables
// that register them under their script names. A typical handler stores a fallback result, checks
// the argument count, resolves the layer or element in the target room, and only then writes the
// real result or changes a field, so an early return leaves the fallback standing. Macros stamp
// out the plain getters and setters, while creation, depth changes, moving and activation are
// written out because they also touch element links or the run step's change lists. The target
// room id and the forced depth are globals that persist between calls. Function_Layer_Init has to
// add the tables before a script can reach the handlers by name.
bool CountIs(int32_t argc, int32_t expected, const char* message) {
    if (argc == expected) return true;
    ReportError(message, false);
    return false;
}

// Resolves a layer argument given as a name or an id. The kind of the value decides, not its
// content: the string "3" is looked up as a name, while the number 3 is looked up as an id.
CLayer* FindLayer(CRoom* room, ScriptValue* args, int32_t index) {
    if (ValueKind(&args[index]) == VALUE_STRING) return Layer_FindByName(room, ArgString(args, index));
    return Layer_FindById(room, ArgInt32(args, index));
}

// Looks an element up by id and treats one of another kind as missing, so a sprite setter given a
// tile's id changes nothing. A background without its data block is also rejected here, which is
// what lets the background setters and getters follow e->data with no test of their own.
CLayerElement* FindElementOfKind(CRoom* room, ScriptValue* args, int32_t index, int32_t kind) {
    CLayerElement* element = Element_FindById(room, ArgInt32(args, index));
    if (!element || element->kind != kind) return nullptr;
    if (kind == LAYER_ELEMENT_BACKGROUND && !element->data) return nullptr;
    return element;
}

} // namespace layer_builtins

using namespace layer_builtins;

namespace {

// Asks for the target room afresh on each call instead of keeping a pointer. Handlers that walk
// room->layers themselves test the pointer for null first.
CRoom* Target() {
    return Layer_GetTargetRoom();
}

// An empty list becomes an array of length 0, not a number. Callers that want a marker for
// "nothing found" must put it in the list beforehand, as F_LayerGetIdAtDepth does.
void ResultIds(ScriptValue* result, const std::vector<double>& ids) {
    ResultArrayOfReals(result, ids.data(), static_cast<int32_t>(ids.size()));
}

// The layer of argument 0 after the count check; null (with the debug text when given) when missing.
CLayer* CheckedLayer(ScriptValue* args, int32_t argc, int32_t count, const char* countText,
                     const char* missingText = nullptr) {
    // The count has to be checked before argument 0 is read, since with argc 0 there is no args[0]
    // to look at. A null return therefore means either a wrong count or a missing layer, and only
    // the second prints missingText.
    if (!CountIs(argc, count, countText)) return nullptr;
    CLayer* layer = FindLayer(Target(), args, 0);
    if (!layer && missingText) DebugConsole->Output("%s", missingText);
    return layer;
}

// An element built-in's element of the kind after the count check.
CLayerElement* CheckedElement(ScriptValue* args, int32_t argc, int32_t count, const char* countText,
                              int32_t kind) {
    // Returns null for a wrong count, an unknown id and an element of another kind alike, so
    // callers just keep the fallback result they stored earlier.
    if (!CountIs(argc, count, countText)) return nullptr;
    return FindElementOfKind(Target(), args, 0, kind);
}

// Searches this one layer only, so an element that exists on a different layer of the room counts
// as absent.
bool WalkHasKind(CLayer* layer, int32_t id, int32_t kind) {
    CLayerElement* element = Element_FindInLayerById(layer, id);
    return element && element->kind == kind;
}

// The _exists built-ins of (layer, element id): 1 when the layer holds that element and it is of the
// kind, else 0.
void ResultOnLayer(ScriptValue* result, ScriptValue* args, int32_t argc, const char* countText,
                   int32_t kind) {
    // Three outcomes are kept apart by the order of these writes: -1 stays for a wrong count, 0 is
    // set once the count is right, and 1 needs the layer, the element and the kind to match. A
    // missing layer gives 0 without a message.
    ValueSetReal(result, -1);
    if (!CountIs(argc, 2, countText)) return;
    ValueSetReal(result, 0);
    CLayer* layer = FindLayer(Target(), args, 0);
    if (layer && WalkHasKind(layer, ArgInt32(args, 1), kind)) ValueSetReal(result, 1);
}

// Adds an element made by a script: set up at once in the playing room only.
int32_t AddScriptElement(CRoom* room, CLayer* layer, CLayerElement* element) {
    // The return value goes straight back to the script as the new element's id, so the caller
    // must have filled in the element completely before this call. For a target room other than
    // the running one the last argument is false and set-up does not happen here.
    return Layer_AddElement(room, layer, element, room == Run_Room);
}

} // namespace

// ---- layer properties ----------------------------------------------------------------------------------

#define LAYER_NAME_COUNT(name) name "() - wrong number of arguments"

// A layer whose depth really is -1 reads the same as a missing layer; only the debug text tells
// the two apart.
VEL_BUILTIN(F_LayerGetDepth) {
    ValueSetReal(result, -1);
    if (CLayer* layer = CheckedLayer(args, argc, 1, LAYER_NAME_COUNT("layer_get_depth"),
                                     "layer_get_depth() - layer not found in current room\n"))
        ValueSetReal(result, layer->depth);
}

// The second argument may be an instance id or an object index, and INSTANCE_ID_BASE is the
// dividing line. The result is 1 for a hit and stays -1 for a miss as well as for an error; 0 is
// not returned.
VEL_BUILTIN(F_LayerHasInstance) {
    ValueSetReal(result, -1);
    CLayer* layer = CheckedLayer(args, argc, 2, LAYER_NAME_COUNT("layer_has_instance"),
                                 "layer_has_instance() - could not find specified layer in current room\n");
    if (!layer) return;
    const int32_t target = ArgInt32(args, 1);
    // Values from INSTANCE_ID_BASE upward are instance ids. With a base of B, the value B + 5
    // names one instance, while 12 (when below B) goes on to the object search further down.
    if (target >= INSTANCE_ID_BASE) {
        CInstance* instance = InstanceById(target);
        if (!instance)
            return DebugConsole->Output("%s", "layer_has_instance() - could not find specified instance\n");
        // The instance records which layer it is on, so no walk over the elements is needed. Both
        // fields are tested: the layer id counts only while onLayer is set.
        if (instance->onLayer && instance->layer == layer->id) ValueSetReal(result, 1);
        return;
    }
    // Object search: the first instance on the layer that fits ends the walk. Elements of other
    // kinds are passed over, as are instance elements without a live instance, such as those
    // F_LayerAddInstance makes for a room that is not running and which carry only an id.
    for (CLayerElement* element = layer->first; element; element = element->next) {
        const CInstance* instance = element->kind == LAYER_ELEMENT_INSTANCE ? element->instance : nullptr;
        if (!instance) continue;
        // Descendants count too, so asking for a parent object finds an instance of its child. The
        // object pointer is tested before IsChildOf is called on it.
        if (instance->objectIndex == target || (instance->object && instance->object->IsChildOf(target)))
            return ValueSetReal(result, 1);
    }
}

// The result stays -1 even when the flag is set, so a script cannot use it to tell success from
// failure. The other property setters below behave the same way.
VEL_BUILTIN(F_LayerSetVisible) {
    ValueSetReal(result, -1);
    if (CLayer* layer =
            CheckedLayer(args, argc, 2, LAYER_NAME_COUNT("layer_set_visible"),
                         "layer_set_visible() - could not find specified layer in current room\n"))
        layer->visible = ArgBool(args, 1);
}

// A missing layer reads as hidden (0) and prints a debug text; -1 is left only for a wrong
// argument count.
VEL_BUILTIN(F_LayerGetVisible) {
    ValueSetReal(result, -1);
    if (!CountIs(argc, 1, LAYER_NAME_COUNT("layer_get_visible"))) return;
    ValueSetReal(result, 0);
    CLayer* layer = FindLayer(Target(), args, 0);
    if (!layer)
        return DebugConsole->Output("%s",
                                    "layer_get_visible() - could not find specified layer in current room\n");
    ValueSetReal(result, layer->visible ? 1 : 0);
}

// Unlike the getters, a layer that is not found is an ordinary answer here, so 0 is returned
// without any debug text.
VEL_BUILTIN(F_LayerExists) {
    ValueSetReal(result, -1);
    if (!CountIs(argc, 1, LAYER_NAME_COUNT("layer_exists"))) return;
    ValueSetReal(result, FindLayer(Target(), args, 0) ? 1 : 0);
}

// Generates a setter for one float member of the layer. The field argument is pasted as a member
// name, so it must be spelled as in CLayer. A missing layer is ignored silently because no
// missingText is passed.
#define LAYER_FLOAT_SETTER(function, name, field)                                                            \
    VEL_BUILTIN(function) {                                                                                  \
        ValueSetReal(result, -1);                                                                            \
        if (CLayer* layer = CheckedLayer(args, argc, 2, LAYER_NAME_COUNT(name)))                             \
            layer->field = ArgFloat(args, 1);                                                                \
    }
// Generates a getter with two fallbacks: -1 for a wrong count, then the given missing value when
// there is no such layer. For layer_get_x that means -1 with two arguments and 0 with one argument
// that names no layer.
#define LAYER_NUMBER_GETTER(function, name, field, missing)                                                  \
    VEL_BUILTIN(function) {                                                                                  \
        ValueSetReal(result, -1);                                                                            \
        if (!CountIs(argc, 1, LAYER_NAME_COUNT(name))) return;                                               \
        ValueSetReal(result, missing);                                                                       \
        if (CLayer* layer = FindLayer(Target(), args, 0)) ValueSetReal(result, layer->field);                \
    }

// Positions and speeds fall back to 0 for a missing layer. Scripts and the shader fall back to -1,
// the same value the script setters below treat as "no script".
LAYER_FLOAT_SETTER(F_LayerX, "layer_x", x)
LAYER_FLOAT_SETTER(F_LayerY, "layer_y", y)
LAYER_FLOAT_SETTER(F_LayerHSpeed, "layer_hspeed", hspeed)
LAYER_FLOAT_SETTER(F_LayerVSpeed, "layer_vspeed", vspeed)
LAYER_NUMBER_GETTER(F_LayerGetX, "layer_get_x", x, 0)
LAYER_NUMBER_GETTER(F_LayerGetY, "layer_get_y", y, 0)
LAYER_NUMBER_GETTER(F_LayerGetHSpeed, "layer_get_hspeed", hspeed, 0)
LAYER_NUMBER_GETTER(F_LayerGetVSpeed, "layer_get_vspeed", vspeed, 0)
LAYER_NUMBER_GETTER(F_LayerGetScriptBegin, "layer_get_script_begin", beginScript, -1)
LAYER_NUMBER_GETTER(F_LayerGetScriptEnd, "layer_get_script_end", endScript, -1)
LAYER_NUMBER_GETTER(F_LayerGetShader, "layer_get_shader", shader, -1)

#define LAYER_SCRIPT_SETTER(function, name, field)                                                           \
    VEL_BUILTIN(function) {                                                                                  \
        ValueSetReal(result, -1);                                                                            \
        CLayer* layer = CheckedLayer(args, argc, 2, LAYER_NAME_COUNT(name));                                 \
        if (!layer) return;                                                                                  \
        layer->field = ArgInt32(args, 1);                                                                    \
        if (layer->field != -1) Layer_EnsureScriptInstance();                                                \
    }

LAYER_SCRIPT_SETTER(F_LayerScriptBegin, "layer_script_begin", beginScript)
LAYER_SCRIPT_SETTER(F_LayerScriptEnd, "layer_script_end", endScript)

VEL_BUILTIN(F_LayerShader) {
    // Only the index is stored. The begin and end script setters above go further and call
    // Layer_EnsureScriptInstance whenever the stored index is not -1; a shader has no such step.
    ValueSetReal(result, -1);
    if (CLayer* layer = CheckedLayer(args, argc, 2, LAYER_NAME_COUNT("layer_shader")))
        layer->shader = ArgInt32(args, 1);
}

// ---- target room and forced depth ----------------------------------------------------------------------

VEL_BUILTIN(F_LayerSetTargetRoom) {
    // The room id is stored as given and is not checked here; handlers meet the consequence later,
    // when Target() asks for the room. Without an argument the previous target stays. The setting
    // outlasts this call and affects every later layer call until it is set again or reset.
    if (argc >= 1) g_LayerTargetRoom = ArgInt32(args, 0);
}
VEL_BUILTIN(F_LayerGetTargetRoom) {
    // Returns the stored id itself, so -1 comes back when no target is set rather than the id of
    // the current room.
    ValueSetReal(result, g_LayerTargetRoom);
}
VEL_BUILTIN(F_LayerResetTargetRoom) {
    // -1 is the value for "no target", after which the layer functions work on the current room
    // again.
    g_LayerTargetRoom = -1;
}
VEL_BUILTIN(F_LayerForceDrawDepth) {
    // With a wrong count neither global changes, so the flag and the depth are only ever updated
    // here as a pair.
    if (!CountIs(argc, 2, "layer_force_draw_depth() - takes two parameters")) return;
    g_LayerForceDrawDepth = ArgBool(args, 0);
    // The depth is stored even when the flag is false. After a call with (false, 50),
    // layer_is_draw_depth_forced gives 0 while layer_get_forced_depth still gives 50.
    g_LayerForcedDepth = ArgInt32(args, 1);
}
VEL_BUILTIN(F_LayerIsDrawDepthForced) {
    ValueSetReal(result, g_LayerForceDrawDepth ? 1 : 0);
}
VEL_BUILTIN(F_LayerGetForcedDepth) {
    // Gives the last stored depth whether or not forcing is on; scripts need the flag from
    // F_LayerIsDrawDepthForced to know if it applies.
    ValueSetReal(result, g_LayerForcedDepth);
}

// ---- layers --------------------------------------------------------------------------------------------

VEL_BUILTIN(F_LayerGetId) {
    // Takes a name only and skips FindLayer, which would accept an id as well. An unknown name
    // gives -1 without a debug text.
    ValueSetReal(result, -1);
    if (!CountIs(argc, 1, "layer_get_id() - wrong number of arguments")) return;
    if (CLayer* layer = Layer_FindByName(Target(), ArgString(args, 0))) ValueSetReal(result, layer->id);
}

VEL_BUILTIN(F_LayerGetIdAtDepth) {
    // The result is an array in every case, even after a wrong argument count, so scripts can
    // index it without testing its type.
    std::vector<double> ids;
    if (argc == 1) {
        const int32_t depth = ArgInt32(args, 0);
        CRoom* room = Target();
        // Several layers may share a depth, and all of them are listed in the room's layer order.
        // Dynamic layers are left out: with layers at 100, 100 (dynamic) and 50, asking for 100
        // gives one id. A null room simply gives an empty walk.
        for (CLayer* layer = room ? room->layers.first : nullptr; layer; layer = layer->next)
            if (layer->depth == depth && !layer->dynamic) ids.push_back(layer->id);
    } else {
        ReportError("layer_get_id_at_depth() - takes a single argument", false);
    }
    // The array is kept from being empty: no match, no room and a wrong count all yield the single
    // entry -1.
    if (ids.empty()) ids.push_back(-1);
    ResultIds(result, ids);
}

// Differs from F_LayerGetIdAtDepth in its failure results: a wrong count gives the plain number
// -1, while a room with no listed layers gives an empty array with no -1 entry. Dynamic layers are
// hidden from scripts here too.
VEL_BUILTIN(F_LayerGetAll) {
    ValueSetReal(result, -1);
    if (!CountIs(argc, 0, "layer_get_all() - doesn't take any arguments")) return;
    std::vector<double> ids;
    CRoom* room = Target();
    for (CLayer* layer = room ? room->layers.first : nullptr; layer; layer = layer->next)
        if (!layer->dynamic) ids.push_back(layer->id);
    ResultIds(result, ids);
}

// The depth is required and the name is optional. Without a second argument Layer_Create receives
// a null name, and further arguments are ignored.
VEL_BUILTIN(F_LayerCreate) {
    ValueSetReal(result, -1);
    if (argc < 1) return ReportError("layer_create() - must have at least 1 argument", false);
    CLayer* layer = Layer_Create(Target(), ArgInt32(args, 0), argc >= 2 ? ArgString(args, 1) : nullptr);
    // A null return is the only sign of failure, so it has to be tested before the id is read.
    if (!layer) return ReportError("layer_create() - can't create layer", false);
    ValueSetReal(result, layer->id);
}

// The argument may be a name, so it is resolved to a layer first and the layer's own id is handed
// to Layer_Destroy. The pointer must not be used after that call. The result stays -1 on success
// as well.
VEL_BUILTIN(F_LayerDestroy) {
    ValueSetReal(result, -1);
    if (CLayer* layer = CheckedLayer(args, argc, 1, "layer_destroy() - wrong number of arguments",
                                     "layer_destroy() - layer not found in current room\n"))
        Layer_Destroy(Target(), layer->id);
}

// Changing a layer's depth has two parts: the layer takes its new depth through Layer_SetDepth,
// and each live instance on it gets its own copy of the depth updated to match.
VEL_BUILTIN(F_LayerDepth) {
    ValueSetReal(result, -1);
    CLayer* layer = CheckedLayer(args, argc, 2, "layer_depth() - wrong number of parameters",
                                 "layer_depth() - can't find specified layer\n");
    if (!layer) return;
    const int32_t depth = ArgInt32(args, 1);
    // An unchanged depth ends here, which keeps every instance of the layer from being queued for
    // a depth change that would have no effect.
    if (depth == layer->depth) return;
    Layer_SetDepth(Target(), layer, depth);
    // Instances hold their own depth as a float, so without this walk they would keep the old
    // value. Other element kinds have no depth written here, and an instance element that carries
    // only an id has nothing to update.
    for (CLayerElement* element = layer->first; element; element = element->next) {
        if (element->kind != LAYER_ELEMENT_INSTANCE || !element->instance) continue;
        element->instance->depth = static_cast<float>(depth);
        // The change is queued for the run step. AddUnique keeps an instance from being listed
        // twice when scripts change the depth several times before the list is handled.
        Run_DepthChangeList.AddUnique(element->instance);
    }
}

// The result changes type with the outcome: a string for a layer that was found, empty if the
// layer has no name, and the number -1 for a missing layer or a wrong count.
VEL_BUILTIN(F_LayerGetName) {
    ValueSetReal(result, -1);
    if (!CountIs(argc, 1, "layer_get_name() - takes a layer name or ID")) return;
    if (CLayer* layer = FindLayer(Target(), args, 0)) ValueSetString(result, layer->name ? layer->name : "");
}

// Lists the ids of elements of every kind in the layer's order. An existing layer without elements
// gives an empty array; a missing one gives -1 and a debug text.
VEL_BUILTIN(F_LayerGetAllElements) {
    ValueSetReal(result, -1);
    CLayer* layer = CheckedLayer(args, argc, 1, "layer_get_all_elements() - takes one argument",
                                 "layer_get_all_elements() - can't find specified layer\n");
    if (!layer) return;
    std::vector<double> ids;
    for (CLayerElement* element = layer->first; element; element = element->next)
        ids.push_back(element->id);
    ResultIds(result, ids);
}

// Removes just the instance elements; backgrounds, sprites, tiles and other kinds stay on the
// layer in their order.
VEL_BUILTIN(F_LayerDestroyInstances) {
    ValueSetReal(result, -1);
    CLayer* layer = CheckedLayer(args, argc, 1, "layer_destroy_instances() - takes one argument",
                                 "layer_destroy_instances() - can't find specified layer\n");
    if (!layer) return;
    // The loop header has no step because each path picks the next element itself, depending on
    // whether the current one was removed.
    for (CLayerElement* element = layer->first; element;) {
        if (element->kind != LAYER_ELEMENT_INSTANCE) {
            element = element->next;
            continue;
        }
        // The neighbour has to be read before the removal, as the element's own links must not be
        // used afterwards. For the elements tile A, instance B, instance C, removing B remembers A
        // and goes on at A->next, which is now C.
        CLayerElement* previous = element->prev;
        Layer_RemoveElement(Target(), layer, element, true);
        // With no previous element the removed one was the head, so the walk goes on from the
        // layer's new first element. The loop only moves forward because the removal unlinks the
        // element; if it stayed linked, the same element would come up again.
        element = previous ? previous->next : layer->first;
    }
}

// Puts an instance on a layer in one of two ways. In the running room the live instance is moved;
// in any other target room only the id is recorded in an element. In both cases the instance
// leaves its old layer first, and the result stays -1.
VEL_BUILTIN(F_LayerAddInstance) {
    ValueSetReal(result, -1);
    if (!CountIs(argc, 2, "layer_add_instance() - wrong number of arguments")) return;
    CRoom* room = Target();
    CLayer* layer = FindLayer(room, args, 0);
    if (!layer)
        return ReportError("layer_add_instance() - could not find specified layer in current room", false);
    const int32_t id = ArgInt32(args, 1);
    if (room == Run_Room) {
        CInstance* instance = InstanceById(id);
        if (!instance) return ReportError("layer_add_instance() - could not find specified instance", false);
        // The removal has to come before the add, so the instance is not held by two layers at
        // once.
        Layer_RemoveInstance(room, instance);
        Layer_AddInstanceToLayer(room, layer, instance);
        // The new layer may lie at another depth, so the instance is queued just as it is after a
        // layer depth change.
        Run_DepthChangeList.AddUnique(instance);
        return;
    }
    // Outside the running room the id is searched for among the room's layers instead of using a
    // live instance. If a layer already holds it, that entry goes first, so the id ends up in one
    // place. -1 means no layer holds it.
    if (const int32_t held = Layer_GetInstanceLayerId(room, id); held != -1)
        Layer_RemoveInstanceIdFromLayer(room, Layer_FindById(room, held), id);
    // Only instanceId is filled in; no instance is attached. This is why the walks in this code
    // test element->instance as well as the kind.
    CLayerElement* element = ElementPool_Take(LAYER_ELEMENT_INSTANCE);
    element->instanceId = id;
    // The element takes the counter's current value and the counter then moves on: at 500, this
    // element gets 500 and the next one 501. The id is set by hand because this path links the
    // element directly instead of going through AddScriptElement.
    element->id = g_LayerElementLastId++;
    Layer_LinkElement(room, layer, element, false);
}

// Both walks touch exactly the instances whose flag changes: deactivated ones stand at the tail.
VEL_BUILTIN(F_InstanceActivateLayer) {
    // The result is 0 whatever happens, and a missing layer is passed over without a debug text.
    ValueSetReal(result, 0);
    CLayer* layer = CheckedLayer(args, argc, 1, "instance_activate_layer() - wrong number of arguments");
    // Walks from the tail towards the head. With active A and B followed by deactivated C and D,
    // it activates D, then C, and stops at B.
    for (CLayerElement* element = layer ? layer->last : nullptr; element;) {
        // Read before SetDeactivated runs, so the walk does not depend on where the element stands
        // in the list after that call.
        CLayerElement* previous = element->prev;
        CInstance* instance = element->kind == LAYER_ELEMENT_INSTANCE ? element->instance : nullptr;
        if (instance) {
            // The first active instance ends the walk, because every instance before it is active
            // too. This relies on deactivated instances standing behind the active ones; an order
            // that broke this rule would leave some untouched. Elements without an instance are
            // stepped over and do not end the walk.
            if (!instance->deactivated) break;
            instance->SetDeactivated(false);
            // The flag is already changed at this point; the list passes the instance on to the
            // run step. Plain Add is enough within one walk, since only instances whose flag has
            // just flipped get here.
            Run_ActivationChangeList.Add(instance);
        }
        element = previous;
    }
}

VEL_BUILTIN(F_InstanceDeactivateLayer) {
    // The mirror image of F_InstanceActivateLayer: same fixed result of 0 and same silence on a
    // missing layer, but walking from the head.
    ValueSetReal(result, 0);
    CLayer* layer = CheckedLayer(args, argc, 1, "instance_deactivate_layer() - wrong number of arguments");
    for (CLayerElement* element = layer ? layer->first : nullptr; element;) {
        // Taken before the flag changes, for the same reason as in the activation walk. If an
        // element were moved to the tail by the change, following its link afterwards would skip
        // the active instances in between.
        CLayerElement* next = element->next;
        CInstance* instance = element->kind == LAYER_ELEMENT_INSTANCE ? element->instance : nullptr;
        if (instance) {
            // The first deactivated instance marks the start of the deactivated tail, so nothing
            // behind it needs a change. On a layer that is already fully deactivated, the walk
            // ends at its first instance.
            if (instance->deactivated) break;
            instance->SetDeactivated(true);
            Run_ActivationChangeList.Add(instance);
        }
        element = next;
    }
}

// ---- elements ------------------------------------------------------------------------------------------

// The element of argument 0 in a room; debug texts for a missing room or element.
CLayerElement* ElementForQuery(ScriptValue* args, const char* roomText, const char* elementText) {
    // The room is tested before the element so that the debug output tells a bad target room from
    // a bad element id. Callers get null for both. The kind is not checked, so this serves
    // elements of every kind.
    CRoom* room = Target();
    if (!room) {
        DebugConsole->Output("%s", roomText);
        return nullptr;
    }
    CLayerElement* element = Element_FindById(room, ArgInt32(args, 0));
    if (!element) DebugConsole->Output("%s", elementText);
    return element;
}

VEL_BUILTIN(F_LayerGetElementLayer) {
    ValueSetReal(result, -1);
    if (!CountIs(argc, 1, "layer_get_element_layer() - takes a single parameter")) return;
    CLayerElement* element = ElementForQuery(args, "layer_get_element_layer() - room is invalid\n",
                                             "layer_get_element_layer() - can't find specified element\n");
    if (!element) return;
    // An element can be found and still have no layer pointer, so the pointer is tested before its
    // id is read; the script then gets -1.
    if (!element->layer)
        return DebugConsole->Output("%s", "layer_get_element_layer() - element is not on a valid layer\n");
    ValueSetReal(result, element->layer->id);
}

VEL_BUILTIN(F_LayerGetElementType) {
    ValueSetReal(result, -1);
    if (!CountIs(argc, 1, "layer_get_element_type() - takes a single parameter")) return;
    // Returns the engine's own kind number, the same values as the LAYER_ELEMENT_ constants used
    // in this code.
    if (CLayerElement* element = ElementForQuery(args, "layer_get_element_type() - room is invalid\n",
                                                 "layer_get_element_type() - can't find specified element\n"))
        ValueSetReal(result, element->kind);
}

VEL_BUILTIN(F_LayerElementMove) {
    ValueSetReal(result, -1);
    if (!CountIs(argc, 2, "layer_element_move() - takes two parameters")) return;
    CLayerElement* element = ElementForQuery(args, "layer_element_move() - room is invalid\n",
                                             "layer_element_move() - can't find specified element\n");
    if (!element) return;
    // The target layer is looked up by id only; a layer name is not resolved here, unlike in the
    // functions that go through FindLayer. The room is known to be non-null by now, because
    // ElementForQuery returns null without one.
    CLayer* target = Layer_FindById(Target(), ArgInt32(args, 1));
    if (!target) return DebugConsole->Output("%s", "layer_element_move() - can't find target layer\n");
    Layer_MoveElement(Target(), element, target);
}

VEL_BUILTIN(F_LayerInstanceGetInstance) {
    // The fallback is -4 here, not the usual -1, for a wrong count and for a missing or
    // non-instance element alike. On a hit the stored instanceId is returned instead of following
    // the instance pointer, so it also works for elements that carry only an id.
    ValueSetReal(result, -4);
    if (CLayerElement* element =
            CheckedElement(args, argc, 1, "layer_instance_get_instance() - wrong number of arguments",
                           LAYER_ELEMENT_INSTANCE))
        ValueSetReal(result, element->instanceId);
}

// The destroy family: the element of the id whatever its kind, then its layer when dynamic and empty.
#define ELEMENT_DESTROYER(function, name)                                                                    \
    VEL_BUILTIN(function) {                                                                                  \
        ValueSetReal(result, -1);                                                                            \
        if (!CountIs(argc, 1, name "() - wrong number of arguments")) return;                                \
        Layer_RemoveElementById(Target(), ArgInt32(args, 0), true, false);                                   \
    }

// These three differ only in the name shown in the count message. The result stays -1 whether or
// not an element was removed.
ELEMENT_DESTROYER(F_LayerBackgroundDestroy, "layer_background_destroy")
ELEMENT_DESTROYER(F_LayerSpriteDestroy, "layer_sprite_destroy")
ELEMENT_DESTROYER(F_LayerTileDestroy, "layer_tile_destroy")

// ---- background elements -------------------------------------------------------------------------------

VEL_BUILTIN(F_LayerBackgroundGetId) {
    ValueSetReal(result, -1);
    CLayer* layer = CheckedLayer(args, argc, 1, LAYER_NAME_COUNT("layer_background_get_id"));
    // The background is found by the layer's own name: the element must be named like its layer.
    // The kind is tested afterwards, so an element of another kind with that name gives -1.
    CLayerElement* element = layer ? Element_FindByName(layer, layer->name) : nullptr;
    if (element && element->kind == LAYER_ELEMENT_BACKGROUND) ValueSetReal(result, element->id);
}

VEL_BUILTIN(F_LayerBackgroundExists) {
    // Needs both the layer and the element id, so a background that sits on another layer gives 0.
    ResultOnLayer(result, args, argc, LAYER_NAME_COUNT("layer_background_exists"), LAYER_ELEMENT_BACKGROUND);
}

VEL_BUILTIN(F_LayerBackgroundCreate) {
    ValueSetReal(result, -1);
    CLayer* layer =
        CheckedLayer(args, argc, 2, "layer_background_create() - wrong number of arguments",
                     "layer_background_create() - could not find specified layer in current room");
    if (!layer) return;
    // The element is taken from the pool only after the layer is known to exist, so the early
    // return has nothing to give back.
    CLayerElement* element = ElementPool_Take(LAYER_ELEMENT_BACKGROUND);
    auto data = std::make_unique<LayerBackgroundData>();
    // Visible, scale 1 and alpha 1 make the new background show at its natural size without
    // further calls. Fields not named here, such as the tiling flags, keep the values that
    // LayerBackgroundData starts with.
    data->visible = true;
    data->sprite = ArgInt32(args, 1);
    data->xscale = data->yscale = 1;
    data->blend = 0xFFFFFFFF;
    data->alpha = 1;
    data->imageSpeed = 1;
    // Ownership of the data passes to the element, and the local pointer is empty from here on. It
    // must happen before the element is added, since a background without data is treated as
    // missing by FindElementOfKind.
    element->data = std::move(data);
    ValueSetReal(result, AddScriptElement(Target(), layer, element));
}

// Generates a setter for one element field. The value expression is pasted behind the count check,
// so reading args[1] in it is valid. A wrong id or kind changes nothing and, like success, leaves
// -1 as the result.
#define ELEMENT_SETTER(function, name, kind, field, value)                                                   \
    VEL_BUILTIN(function) {                                                                                  \
        ValueSetReal(result, -1);                                                                            \
        if (CLayerElement* e = CheckedElement(args, argc, 2, name, kind)) e->field = value;                  \
    }
// Generates a getter whose value expression refers to the found element as e, so that name must be
// kept in the macro. A wrong count gives -1; a missing element or one of another kind gives the
// fallback.
#define ELEMENT_GETTER(function, name, kind, fallback, value)                                                \
    VEL_BUILTIN(function) {                                                                                  \
        ValueSetReal(result, -1);                                                                            \
        if (!CountIs(argc, 1, name)) return;                                                                 \
        ValueSetReal(result, fallback);                                                                      \
        if (CLayerElement* e = FindElementOfKind(Target(), args, 0, kind)) ValueSetReal(result, value);      \
    }
// Background fields live in the separate data block, so this pastes data-> in front of the field
// name. FindElementOfKind has already made sure that the block is there.
#define BACKGROUND_SETTER(function, name, field, value)                                                      \
    ELEMENT_SETTER(function, LAYER_NAME_COUNT(name), LAYER_ELEMENT_BACKGROUND, data->field, value)
// The value expressions passed here must spell out e->data themselves, unlike the field names
// given to BACKGROUND_SETTER.
#define BACKGROUND_GETTER(function, name, fallback, value)                                                   \
    ELEMENT_GETTER(function, LAYER_NAME_COUNT(name), LAYER_ELEMENT_BACKGROUND, fallback, value)

// For a missing background the getters answer 1 for visible and the scales, -1 for the sprite and
// image index, and 0 for the rest. The blend is stored as unsigned but read back as a signed
// 32-bit number, so the 0xFFFFFFFF of a new background comes back as -1.
BACKGROUND_SETTER(F_LayerBackgroundVisible, "layer_background_visible", visible, ArgBool(args, 1))
BACKGROUND_SETTER(F_LayerBackgroundHTiled, "layer_background_htiled", htiled, ArgBool(args, 1))
BACKGROUND_SETTER(F_LayerBackgroundVTiled, "layer_background_vtiled", vtiled, ArgBool(args, 1))
BACKGROUND_SETTER(F_LayerBackgroundStretch, "layer_background_stretch", stretch, ArgBool(args, 1))
BACKGROUND_SETTER(F_LayerBackgroundXScale, "layer_background_xscale", xscale, ArgFloat(args, 1))
BACKGROUND_SETTER(F_LayerBackgroundYScale, "layer_background_yscale", yscale, ArgFloat(args, 1))
BACKGROUND_SETTER(F_LayerBackgroundBlend, "layer_background_blend", blend, uint32_t(ArgInt32(args, 1)))
BACKGROUND_SETTER(F_LayerBackgroundAlpha, "layer_background_alpha", alpha, ArgFloat(args, 1))
BACKGROUND_SETTER(F_LayerBackgroundIndex, "layer_background_index", imageIndex, ArgFloat(args, 1))
BACKGROUND_SETTER(F_LayerBackgroundSpeed, "layer_background_speed", imageSpeed, ArgFloat(args, 1))
BACKGROUND_SETTER(F_LayerBackgroundSprite, "layer_background_sprite", sprite, ArgInt32(args, 1))
BACKGROUND_GETTER(F_LayerBackgroundGetVisible, "layer_background_get_visible", 1, e->data->visible ? 1 : 0)
BACKGROUND_GETTER(F_LayerBackgroundGetSprite, "layer_background_get_sprite", -1, e->data->sprite)
BACKGROUND_GETTER(F_LayerBackgroundGetHTiled, "layer_background_get_htiled", 0, e->data->htiled ? 1 : 0)
BACKGROUND_GETTER(F_LayerBackgroundGetVTiled, "layer_background_get_vtiled", 0, e->data->vtiled ? 1 : 0)
BACKGROUND_GETTER(F_LayerBackgroundGetStretch, "layer_background_get_stretch", 0, e->data->stretch ? 1 : 0)
BACKGROUND_GETTER(F_LayerBackgroundGetXScale, "layer_background_get_xscale", 1, e->data->xscale)
BACKGROUND_GETTER(F_LayerBackgroundGetYScale, "layer_background_get_yscale", 1, e->data->yscale)
BACKGROUND_GETTER(F_LayerBackgroundGetBlend, "layer_background_get_blend", 0, int32_t(e->data->blend))
BACKGROUND_GETTER(F_LayerBackgroundGetAlpha, "layer_background_get_alpha", 0, e->data->alpha)
BACKGROUND_GETTER(F_LayerBackgroundGetIndex, "layer_background_get_index", -1, e->data->imageIndex)
BACKGROUND_GETTER(F_LayerBackgroundGetSpeed, "layer_background_get_speed", 0, e->data->imageSpeed)

// ---- sprite elements -----------------------------------------------------------------------------------

VEL_BUILTIN(F_LayerSpriteGetId) {
    ValueSetReal(result, -1);
    CLayer* layer = CheckedLayer(args, argc, 2, LAYER_NAME_COUNT("layer_sprite_get_id"));
    // Looks the element up by name within this layer only. If the name belongs to an element of
    // another kind, the result is -1.
    CLayerElement* element = layer ? Element_FindByName(layer, ArgString(args, 1)) : nullptr;
    if (element && element->kind == LAYER_ELEMENT_SPRITE) ValueSetReal(result, element->id);
}

VEL_BUILTIN(F_LayerSpriteExists) {
    // Same rules as for backgrounds, with a different kind: a tile's id gives 0 even when the tile
    // is on the layer.
    ResultOnLayer(result, args, argc, LAYER_NAME_COUNT("layer_sprite_exists"), LAYER_ELEMENT_SPRITE);
}

VEL_BUILTIN(F_LayerSpriteCreate) {
    ValueSetReal(result, -1);
    CLayer* layer = CheckedLayer(args, argc, 4, "layer_sprite_create() - wrong number of arguments",
                                 "layer_sprite_create() - could not find specified layer in current room\n");
    if (!layer) return;
    // Only position and sprite come from the script. Scale, blend, alpha and animation fields are
    // not set here, so a new sprite element starts with whatever the pool provides for this kind.
    CLayerElement* element = ElementPool_Take(LAYER_ELEMENT_SPRITE);
    element->x = ArgFloat(args, 1);
    element->y = ArgFloat(args, 2);
    element->sprite = ArgInt32(args, 3);
    ValueSetReal(result, AddScriptElement(Target(), layer, element));
}

// Sprite fields sit directly on the element, so the field name is passed on without the data->
// step that backgrounds need.
#define SPRITE_SETTER(function, name, field, value)                                                          \
    ELEMENT_SETTER(function, LAYER_NAME_COUNT(name), LAYER_ELEMENT_SPRITE, field, value)
#define SPRITE_GETTER(function, name, fallback, value)                                                       \
    ELEMENT_GETTER(function, LAYER_NAME_COUNT(name), LAYER_ELEMENT_SPRITE, fallback, value)

// A missing sprite element reads as scale 1, sprite and image index -1, and 0 for the rest. Since
// 0 is also a normal position or angle, scripts that need certainty should ask
// layer_sprite_exists.
SPRITE_SETTER(F_LayerSpriteChange, "layer_sprite_change", sprite, ArgInt32(args, 1))
SPRITE_SETTER(F_LayerSpriteIndex, "layer_sprite_index", imageIndex, ArgFloat(args, 1))
SPRITE_SETTER(F_LayerSpriteSpeed, "layer_sprite_speed", imageSpeed, ArgFloat(args, 1))
SPRITE_SETTER(F_LayerSpriteXScale, "layer_sprite_xscale", xscale, ArgFloat(args, 1))
SPRITE_SETTER(F_LayerSpriteYScale, "layer_sprite_yscale", yscale, ArgFloat(args, 1))
SPRITE_SETTER(F_LayerSpriteAngle, "layer_sprite_angle", angle, ArgFloat(args, 1))
SPRITE_SETTER(F_LayerSpriteBlend, "layer_sprite_blend", blend, uint32_t(ArgInt32(args, 1)))
SPRITE_SETTER(F_LayerSpriteAlpha, "layer_sprite_alpha", alpha, ArgFloat(args, 1))
SPRITE_SETTER(F_LayerSpriteX, "layer_sprite_x", x, ArgFloat(args, 1))
SPRITE_SETTER(F_LayerSpriteY, "layer_sprite_y", y, ArgFloat(args, 1))
SPRITE_GETTER(F_LayerSpriteGetSprite, "layer_sprite_get_sprite", -1, e->sprite)
SPRITE_GETTER(F_LayerSpriteGetIndex, "layer_sprite_get_index", -1, e->imageIndex)
SPRITE_GETTER(F_LayerSpriteGetSpeed, "layer_sprite_get_speed", 0, e->imageSpeed)
SPRITE_GETTER(F_LayerSpriteGetXScale, "layer_sprite_get_xscale", 1, e->xscale)
SPRITE_GETTER(F_LayerSpriteGetYScale, "layer_sprite_get_yscale", 1, e->yscale)
SPRITE_GETTER(F_LayerSpriteGetAngle, "layer_sprite_get_angle", 0, e->angle)
SPRITE_GETTER(F_LayerSpriteGetBlend, "layer_sprite_get_blend", 0, e->blend)
SPRITE_GETTER(F_LayerSpriteGetAlpha, "layer_sprite_get_alpha", 0, e->alpha)
SPRITE_GETTER(F_LayerSpriteGetX, "layer_sprite_get_x", 0, e->x)
SPRITE_GETTER(F_LayerSpriteGetY, "layer_sprite_get_y", 0, e->y)

// ---- tile elements -------------------------------------------------------------------------------------

#define TILE_COUNT(name) "\"" name "\"() - wrong number of arguments"
#define TILE_ELEMENT_SETTER(function, name, field, value)                                                    \
    ELEMENT_SETTER(function, TILE_COUNT(name), LAYER_ELEMENT_TILE, field, value)
#define TILE_ELEMENT_GETTER(function, name, value)                                                           \
    ELEMENT_GETTER(function, TILE_COUNT(name), LAYER_ELEMENT_TILE, -1, value)

VEL_BUILTIN(F_LayerTileExists) {
    // The fallback is 0 here, so a wrong argument count reads as "does not exist" instead of -1.
    ValueSetReal(result, 0);
    if (argc != 1 && argc != 2)
        return ReportError("layer_tile_exists() - takes one or two parameters", false);
    CRoom* room = Target();
    // With one argument the whole target room is searched by id and the kind is not tested, so an
    // element of any kind gives 1. The two-argument form below looks on one layer and accepts
    // tiles only.
    if (argc == 1) return ValueSetReal(result, Element_FindById(room, ArgInt32(args, 0)) ? 1 : 0);
    CLayer* layer = FindLayer(room, args, 0);
    if (layer && WalkHasKind(layer, ArgInt32(args, 1), LAYER_ELEMENT_TILE)) ValueSetReal(result, 1);
}

VEL_BUILTIN(F_LayerTileCreate) {
    ValueSetReal(result, -1);
    CLayer* layer = CheckedLayer(args, argc, 8, "layer_tile_create() - wrong number of arguments",
                                 "layer_tile_create() - could not find specified layer in current room\n");
    if (!layer) return;
    // Arguments 1 to 7 are x, y, sprite, then left, top, width and height of the part of the
    // sprite to show. For (layer, 64, 32, 5, 16, 0, 16, 16) the tile stands at 64,32 and uses the
    // 16 by 16 piece that starts at 16,0 of sprite 5.
    CLayerElement* element = ElementPool_Take(LAYER_ELEMENT_TILE);
    element->x = ArgFloat(args, 1);
    element->y = ArgFloat(args, 2);
    element->sprite = ArgInt32(args, 3);
    element->left = ArgInt32(args, 4);
    element->top = ArgInt32(args, 5);
    element->width = ArgInt32(args, 6);
    element->height = ArgInt32(args, 7);
    // Visibility is set explicitly because it is no argument of the script call; scripts change it
    // later through layer_tile_visible.
    element->visible = true;
    // Comes last, because adding the element to the running room sets it up at once, and that must
    // see the finished fields.
    ValueSetReal(result, AddScriptElement(Target(), layer, element));
}

// Tile blends are kept in the script's colour order, as the package reader stores them, so scripts read
// back what they set and tiles from both sources draw in the colour given.
TILE_ELEMENT_SETTER(F_LayerTileChange, "layer_tile_change", sprite, ArgInt32(args, 1))
TILE_ELEMENT_SETTER(F_LayerTileXScale, "layer_tile_xscale", xscale, ArgFloat(args, 1))
TILE_ELEMENT_SETTER(F_LayerTileYScale, "layer_tile_yscale", yscale, ArgFloat(args, 1))
TILE_ELEMENT_SETTER(F_LayerTileBlend, "layer_tile_blend", blend, uint32_t(ArgInt32(args, 1)))
TILE_ELEMENT_SETTER(F_LayerTileAlpha, "layer_tile_alpha", alpha, ArgFloat(args, 1))
TILE_ELEMENT_SETTER(F_LayerTileX, "layer_tile_x", x, ArgFloat(args, 1))
TILE_ELEMENT_SETTER(F_LayerTileY, "layer_tile_y", y, ArgFloat(args, 1))
TILE_ELEMENT_SETTER(F_LayerTileVisible, "layer_tile_visible", visible, ArgReal(args, 1) != 0)
TILE_ELEMENT_GETTER(F_LayerTileGetSprite, "layer_tile_get_sprite", e->sprite)
TILE_ELEMENT_GETTER(F_LayerTileGetXScale, "layer_tile_get_xscale", e->xscale)
TILE_ELEMENT_GETTER(F_LayerTileGetYScale, "layer_tile_get_yscale", e->yscale)
TILE_ELEMENT_GETTER(F_LayerTileGetBlend, "layer_tile_get_blend", e->blend)
TILE_ELEMENT_GETTER(F_LayerTileGetAlpha, "layer_tile_get_alpha", e->alpha)
TILE_ELEMENT_GETTER(F_LayerTileGetX, "layer_tile_get_x", e->x)
TILE_ELEMENT_GETTER(F_LayerTileGetY, "layer_tile_get_y", e->y)
TILE_ELEMENT_GETTER(F_LayerTileGetVisible, "layer_tile_get_visible", e->visible ? 1 : 0)

VEL_BUILTIN(F_LayerTileRegion) {
    // Replaces all four region values in one call and leaves position, scale and sprite alone. The
    // values are stored without checking them against the sprite's size. The result stays -1.
    ValueSetReal(result, -1);
    CLayerElement* e =
        CheckedElement(args, argc, 5, "layer_tile_region() - wrong number of arguments", LAYER_ELEMENT_TILE);
    if (!e) return;
    e->left = ArgInt32(args, 1);
    e->top = ArgInt32(args, 2);
    e->width = ArgInt32(args, 3);
    e->height = ArgInt32(args, 4);
}

VEL_BUILTIN(F_LayerTileGetRegion) {
    ValueSetReal(result, -1);
    CLayerElement* e = CheckedElement(args, argc, 1, "layer_tile_get_region() - wrong number of arguments",
                                      LAYER_ELEMENT_TILE);
    if (!e) return;
    // The order left, top, width, height matches the arguments of layer_tile_region, so entries 0
    // to 3 can be passed back as its arguments 1 to 4. A missing tile has already returned the
    // number -1 instead of an array.
    const double region[4] = {double(e->left), double(e->top), double(e->width), double(e->height)};
    ResultArrayOfReals(result, region, 4);
}

// ---- registration --------------------------------------------------------------------------------------

namespace {

// Ties script names to handlers, so a new handler also needs a row to be callable. Two names can
// share one handler: layer_background_sprite and layer_background_change both run
// F_LayerBackgroundSprite, and a count error then names the former.
const BuiltinRow LayerBuiltins[] = {
    {"layer_get_id", F_LayerGetId, 1, 1},
    {"layer_get_id_at_depth", F_LayerGetIdAtDepth, 1, 1},
    {"layer_get_depth", F_LayerGetDepth, 1, 1},
    {"layer_create", F_LayerCreate, 2, 1},
    {"layer_destroy", F_LayerDestroy, 1, 1},
    {"layer_destroy_instances", F_LayerDestroyInstances, 1, 1},
    {"layer_add_instance", F_LayerAddInstance, 2, 1},
    {"layer_has_instance", F_LayerHasInstance, 2, 1},
    {"layer_set_visible", F_LayerSetVisible, 2, 1},
    {"layer_get_visible", F_LayerGetVisible, 1, 1},
    {"layer_exists", F_LayerExists, 1, 1},
    {"layer_x", F_LayerX, 2, 1},
    {"layer_y", F_LayerY, 2, 1},
    {"layer_get_x", F_LayerGetX, 1, 1},
    {"layer_get_y", F_LayerGetY, 1, 1},
    {"layer_hspeed", F_LayerHSpeed, 2, 1},
    {"layer_vspeed", F_LayerVSpeed, 2, 1},
    {"layer_get_hspeed", F_LayerGetHSpeed, 1, 1},
    {"layer_get_vspeed", F_LayerGetVSpeed, 1, 1},
    {"layer_script_begin", F_LayerScriptBegin, 2, 1},
    {"layer_script_end", F_LayerScriptEnd, 2, 1},
    {"layer_shader", F_LayerShader, 2, 1},
    {"layer_get_script_begin", F_LayerGetScriptBegin, 1, 1},
    {"layer_get_script_end", F_LayerGetScriptEnd, 1, 1},
    {"layer_get_shader", F_LayerGetShader, 1, 1},
    {"layer_set_target_room", F_LayerSetTargetRoom, 1, 1},
    {"layer_get_target_room", F_LayerGetTargetRoom, 0, 1},
    {"layer_reset_target_room", F_LayerResetTargetRoom, 0, 1},
    {"layer_get_all", F_LayerGetAll, 0, 1},
    {"layer_get_all_elements", F_LayerGetAllElements, 1, 1},
    {"layer_get_name", F_LayerGetName, 1, 1},
    {"layer_depth", F_LayerDepth, 2, 1},
    {"layer_get_element_layer", F_LayerGetElementLayer, 1, 1},
    {"layer_get_element_type", F_LayerGetElementType, 1, 1},
    {"layer_element_move", F_LayerElementMove, 2, 1},
    {"layer_force_draw_depth", F_LayerForceDrawDepth, 2, 1},
    {"layer_is_draw_depth_forced", F_LayerIsDrawDepthForced, 0, 1},
    {"layer_get_forced_depth", F_LayerGetForcedDepth, 0, 1},
    {"layer_background_get_id", F_LayerBackgroundGetId, 1, 1},
    {"layer_background_exists", F_LayerBackgroundExists, 2, 1},
    {"layer_background_create", F_LayerBackgroundCreate, 2, 1},
    {"layer_background_destroy", F_LayerBackgroundDestroy, 1, 1},
    {"layer_background_visible", F_LayerBackgroundVisible, 2, 1},
    {"layer_background_htiled", F_LayerBackgroundHTiled, 2, 1},
    {"layer_background_vtiled", F_LayerBackgroundVTiled, 2, 1},
    {"layer_background_xscale", F_LayerBackgroundXScale, 2, 1},
    {"layer_background_yscale", F_LayerBackgroundYScale, 2, 1},
    {"layer_background_stretch", F_LayerBackgroundStretch, 2, 1},
    {"layer_background_blend", F_LayerBackgroundBlend, 2, 1},
    {"layer_background_alpha", F_LayerBackgroundAlpha, 2, 1},
    {"layer_background_index", F_LayerBackgroundIndex, 2, 1},
    {"layer_background_speed", F_LayerBackgroundSpeed, 2, 1},
    {"layer_background_sprite", F_LayerBackgroundSprite, 2, 1},
    {"layer_background_change", F_LayerBackgroundSprite, 2, 1},
    {"layer_background_get_visible", F_LayerBackgroundGetVisible, 1, 1},
    {"layer_background_get_sprite", F_LayerBackgroundGetSprite, 1, 1},
    {"layer_background_get_htiled", F_LayerBackgroundGetHTiled, 1, 1},
    {"layer_background_get_vtiled", F_LayerBackgroundGetVTiled, 1, 1},
    {"layer_background_get_xscale", F_LayerBackgroundGetXScale, 1, 1},
    {"layer_background_get_yscale", F_LayerBackgroundGetYScale, 1, 1},
    {"layer_background_get_stretch", F_LayerBackgroundGetStretch, 1, 1},
    {"layer_background_get_blend", F_LayerBackgroundGetBlend, 1, 1},
    {"layer_background_get_alpha", F_LayerBackgroundGetAlpha, 1, 1},
    {"layer_background_get_index", F_LayerBackgroundGetIndex, 1, 1},
    {"layer_background_get_speed", F_LayerBackgroundGetSpeed, 1, 1},
    {"layer_sprite_get_id", F_LayerSpriteGetId, 2, 1},
    {"layer_sprite_exists", F_LayerSpriteExists, 2, 1},
    {"layer_sprite_create", F_LayerSpriteCreate, 4, 1},
    {"layer_sprite_destroy", F_LayerSpriteDestroy, 1, 1},
    {"layer_sprite_change", F_LayerSpriteChange, 2, 1},
    {"layer_sprite_index", F_LayerSpriteIndex, 2, 1},
    {"layer_sprite_speed", F_LayerSpriteSpeed, 2, 1},
    {"layer_sprite_xscale", F_LayerSpriteXScale, 2, 1},
    {"layer_sprite_yscale", F_LayerSpriteYScale, 2, 1},
    {"layer_sprite_angle", F_LayerSpriteAngle, 2, 1},
    {"layer_sprite_blend", F_LayerSpriteBlend, 2, 1},
    {"layer_sprite_alpha", F_LayerSpriteAlpha, 2, 1},
    {"layer_sprite_x", F_LayerSpriteX, 2, 1},
    {"layer_sprite_y", F_LayerSpriteY, 2, 1},
    {"layer_sprite_get_sprite", F_LayerSpriteGetSprite, 1, 1},
    {"layer_sprite_get_index", F_LayerSpriteGetIndex, 1, 1},
    {"layer_sprite_get_speed", F_LayerSpriteGetSpeed, 1, 1},
    {"layer_sprite_get_xscale", F_LayerSpriteGetXScale, 1, 1},
    {"layer_sprite_get_yscale", F_LayerSpriteGetYScale, 1, 1},
    {"layer_sprite_get_angle", F_LayerSpriteGetAngle, 1, 1},
    {"layer_sprite_get_blend", F_LayerSpriteGetBlend, 1, 1},
    {"layer_sprite_get_alpha", F_LayerSpriteGetAlpha, 1, 1},
    {"layer_sprite_get_x", F_LayerSpriteGetX, 1, 1},
    {"layer_sprite_get_y", F_LayerSpriteGetY, 1, 1},
    {"instance_activate_layer", F_InstanceActivateLayer, 1, 1},
    {"instance_deactivate_layer", F_InstanceDeactivateLayer, 1, 1},
};

// The tile element functions, kept as a table of their own. layer_instance_get_instance is
// registered here as well, although it works on instance elements.
const BuiltinRow LayerTileElementBuiltins[] = {
    {"layer_tile_exists", F_LayerTileExists, 2, 1},
    {"layer_tile_create", F_LayerTileCreate, 8, 1},
    {"layer_tile_destroy", F_LayerTileDestroy, 1, 1},
    {"layer_tile_change", F_LayerTileChange, 2, 1},
    {"layer_tile_xscale", F_LayerTileXScale, 2, 1},
    {"layer_tile_yscale", F_LayerTileYScale, 2, 1},
    {"layer_tile_blend", F_LayerTileBlend, 2, 1},
    {"layer_tile_alpha", F_LayerTileAlpha, 2, 1},
    {"layer_tile_x", F_LayerTileX, 2, 1},
    {"layer_tile_y", F_LayerTileY, 2, 1},
    {"layer_tile_region", F_LayerTileRegion, 5, 1},
    {"layer_tile_visible", F_LayerTileVisible, 2, 1},
    {"layer_tile_get_sprite", F_LayerTileGetSprite, 1, 1},
    {"layer_tile_get_xscale", F_LayerTileGetXScale, 1, 1},
    {"layer_tile_get_yscale", F_LayerTileGetYScale, 1, 1},
    {"layer_tile_get_blend", F_LayerTileGetBlend, 1, 1},
    {"layer_tile_get_alpha", F_LayerTileGetAlpha, 1, 1},
    {"layer_tile_get_x", F_LayerTileGetX, 1, 1},
    {"layer_tile_get_y", F_LayerTileGetY, 1, 1},
    {"layer_tile_get_region", F_LayerTileGetRegion, 1, 1},
    {"layer_tile_get_visible", F_LayerTileGetVisible, 1, 1},
    {"layer_instance_get_instance", F_LayerInstanceGetInstance, 1, 1},
};

} // namespace

// Registers the layer, tilemap and tile element tables. Leaving one out would make all of its
// script names unavailable, even though the handlers are still built.
void Function_Layer_Init() {
    BuiltinRows_Add(LayerBuiltins);
    BuiltinRows_Add(LayerTilemapBuiltins);
    BuiltinRows_Add(LayerTileElementBuiltins);
}
