// The skeleton JSON reader. Every name, index and count of the text is checked before it is used, so a
// damaged text gives an error text and never a skeleton that could read outside its tables.
#include "Skeleton/Skeleton_Data.h"
#include "host/compiler/FalseReports.h"

#include <json-c/json.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Bounds on what one skeleton may hold: far above any real skeleton, low enough that no damaged count
// makes a huge allocation.
constexpr size_t kMaxVertices = 1 << 16;
// Checked for each deform timeline. A key stores a value for the attachment's whole deform length
// even when the text gives few, so a short text with many keys could otherwise grow very large.
// The limit is 4194304 floats, or 16 MiB.
constexpr size_t kMaxDeformValues = 1 << 22;

// Drops the one reference held on the root. The other json_object pointers in the reader are
// borrowed from that tree, so they are not released one by one and must not be used after the root
// is gone.
struct JsonDeleter {
    void operator()(json_object* object) const { json_object_put(object); }
};
using JsonPtr = std::unique_ptr<json_object, JsonDeleter>;

// Gives null for a missing key, for a null object and for a value that is not an object, so calls
// can be made without testing first. json-c represents a JSON null as a null pointer, so a member
// written as null looks the same as a missing one.
json_object* Member(json_object* object, const char* key) {
    json_object* value = nullptr;
    if (!object || !json_object_is_type(object, json_type_object)) return nullptr;
    return json_object_object_get_ex(object, key, &value) ? value : nullptr;
}

// A null value and a boolean both give false, so an array item written as null is refused rather
// than read as 0.
bool IsNumber(json_object* value) {
    return json_object_is_type(value, json_type_double) || json_object_is_type(value, json_type_int);
}

// Fills one CSkSkeletonData from a parsed tree. The Read methods return false after Fail has
// stored a reason, and callers pass that false straight up. What was filled in by then stays in
// the data, so a failed reader's data must be thrown away, as CSkSkeletonData::Read does.
class JsonReader {
  public:
    JsonReader(CSkSkeletonData& data, const CSkAtlas* atlas, std::string& error)
        : data(data), atlas(atlas), error(error) {}

    // The order follows the references between sections, because names are turned into indices or
    // pointers as they are met. IK and transform constraints and slots look up bones, path
    // constraints also look up slots, skins need slots and bones, and animations need everything
    // before them, including the event definitions.
    bool Read(json_object* root) {
        if (!json_object_is_type(root, json_type_object)) return Fail("Skeleton JSON is not an object");
        if (!ReadBones(Member(root, "bones")) || !ReadIkConstraints(Member(root, "ik")) ||
            !ReadTransformConstraints(Member(root, "transform")) || !ReadSlots(Member(root, "slots")) ||
            !ReadPathConstraints(Member(root, "path")))
            return false;
        // Must wait until the three constraint lists are filled, since it records indices into
        // them.
        OrderConstraints();
        return ReadSkins(Member(root, "skins")) && ReadEvents(Member(root, "events")) &&
               ReadAnimations(Member(root, "animations"));
    }

  private:
    // The first reason wins, so a precise message from a nested call is not replaced by a broader
    // one from its caller. This relies on the error text being empty at the start. Returning false
    // lets a caller write the check and the return as one statement.
    bool Fail(const std::string& text) {
        if (error.empty()) error = text;
        return false;
    }

    // A number member, or the fallback when it is missing; a member of another kind is an error.
    bool Number(json_object* object, const char* key, float fallback, float& out) {
        json_object* value = Member(object, key);
        if (!value) {
            out = fallback;
            return true;
        }
        if (!IsNumber(value)) return Fail(std::string("Not a number: ") + key);
        const double number = json_object_get_double(value);
        // 1e30 is well inside the range of a float, whose largest value is about 3.4e38, so the
        // cast below cannot overflow.
        if (!std::isfinite(number) || std::fabs(number) > 1e30)
            return Fail(std::string("Bad number: ") + key);
        out = static_cast<float>(number);
        return true;
    }
    // Reads through Number, so the same fallback and kind checks apply. A fraction is cut towards
    // zero: 2.7 gives 2 and -2.7 gives -2.
    bool Integer(json_object* object, const char* key, int32_t fallback, int32_t& out) {
        float number;
        if (!Number(object, key, float(fallback), number)) return false;
        // 2147483520 is 2^31 - 128, the largest float below 2^31. Anything up to it fits an
        // int32_t, while the next float up would already be out of range for the cast.
        VEL_FALSE_STRING_SUM_REPORT_BEGIN
        if (std::fabs(number) > 2147483520.0f) return Fail(std::string("Bad number: ") + key);
        VEL_FALSE_REPORT_END
        out = static_cast<int32_t>(number);
        return true;
    }
    // A string member or the fallback; another kind is an error.
    bool Text(json_object* object, const char* key, const std::string& fallback, std::string& out,
              bool* present = nullptr) {
        json_object* value = Member(object, key);
        // Tells a missing member from one given as an empty string, which the text in `out` alone
        // cannot show when the fallback is empty too.
        if (present) *present = value != nullptr && !json_object_is_type(value, json_type_null);
        if (!value || json_object_is_type(value, json_type_null)) {
            out = fallback;
            return true;
        }
        if (!json_object_is_type(value, json_type_string)) return Fail(std::string("Not a string: ") + key);
        // Copies by length rather than up to the first zero byte, so a zero byte inside the string
        // is kept.
        out.assign(json_object_get_string(value), size_t(json_object_get_string_len(value)));
        return true;
    }
    // Reads eight hex digits, two for each of red, green, blue and alpha, in either case. A
    // missing colour is opaque white. The digits "80" give 8 * 16 + 0 = 128, stored as 128 / 255,
    // about 0.502. A six-digit colour is refused, not completed.
    bool Colour(json_object* object, const char* key, float rgba[4]) {
        std::string text;
        if (!Text(object, key, "ffffffff", text)) return false;
        if (text.size() != 8) return Fail("Invalid color: " + text);
        for (int i = 0; i < 4; ++i) {
            unsigned value = 0;
            for (int k = 0; k < 2; ++k) {
                const char ch = text[size_t(2 * i + k)];
                const int digit = ch >= '0' && ch <= '9'   ? ch - '0'
                                  : ch >= 'a' && ch <= 'f' ? ch - 'a' + 10
                                  : ch >= 'A' && ch <= 'F' ? ch - 'A' + 10
                                                           : -1;
                if (digit < 0) return Fail("Invalid color: " + text);
                value = value * 16 + unsigned(digit);
            }
            rgba[i] = float(value) / 255.0f;
        }
        return true;
    }
    // A missing array is an error here, so the readers of optional sections test for null before
    // they call this.
    bool Array(json_object* value, const char* what, size_t& length) {
        if (!value || !json_object_is_type(value, json_type_array))
            return Fail(std::string("Not an array: ") + what);
        length = json_object_array_length(value);
        return true;
    }
    bool Object(json_object* value, const char* what) {
        VEL_FALSE_STRING_SUM_REPORT_BEGIN
        if (!value || !json_object_is_type(value, json_type_object))
            return Fail(std::string("Not an object: ") + what);
        VEL_FALSE_REPORT_END
        return true;
    }
    // Replaces the contents of `out` with the array's numbers. The length is checked before the
    // resize, so an oversized array is refused before any memory is taken for it; the limit is 4 *
    // 65536 = 262144 values.
    bool Floats(json_object* value, const char* what, std::vector<float>& out) {
        size_t length;
        if (!Array(value, what, length)) return false;
        if (length > 4 * kMaxVertices) return Fail(std::string("Too many values: ") + what);
        out.resize(length);
        for (size_t i = 0; i < length; ++i) {
            json_object* item = json_object_array_get_idx(value, i);
            // An item that is not a number becomes NAN, so the finite test below refuses wrong
            // kinds and bad values in one place.
            const double number = IsNumber(item) ? json_object_get_double(item) : NAN;
            if (!std::isfinite(number) || std::fabs(number) > 1e30)
                return Fail(std::string("Not a number in ") + what);
            out[i] = static_cast<float>(number);
        }
        return true;
    }

    // ---- bones and slots ----

    bool ReadBones(json_object* bones) {
        size_t count;
        if (!Array(bones, "bones", count)) return false;
        if (count == 0) return Fail("Skeleton has no bones");
        // Parent names are kept aside until every bone has its name, because a bone may come
        // before its parent in the text. The second loop turns them into indices.
        std::vector<std::string> parents(count);
        data.bones.resize(count);
        for (size_t i = 0; i < count; ++i) {
            json_object* item = json_object_array_get_idx(bones, i);
            CSkBoneData& bone = data.bones[i];
            bone.index = static_cast<int32_t>(i);
            bool named = false;
            if (!Object(item, "bone") || !Text(item, "name", "", bone.name, &named) ||
                !Text(item, "parent", "", parents[i]) || !Number(item, "length", 0, bone.length) ||
                !Number(item, "x", 0, bone.x) || !Number(item, "y", 0, bone.y) ||
                !Number(item, "rotation", 0, bone.rotation) || !Number(item, "scaleX", 1, bone.scaleX) ||
                !Number(item, "scaleY", 1, bone.scaleY) || !Number(item, "shearX", 0, bone.shearX) ||
                !Number(item, "shearY", 0, bone.shearY))
                return false;
            if (!named) return Fail("Bone has no name");
            if (!ReadTransformMode(item, bone)) return false;
        }
        for (size_t i = 0; i < count; ++i) {
            // Just the first bone may lack a parent, and it may not have one. Bone 0 is therefore
            // the single root, which OrderBones depends on when it stops its walk there.
            if (parents[i].empty()) {
                if (i != 0) return Fail("Bone has no parent: " + data.bones[i].name);
                continue;
            }
            if (i == 0) return Fail("The first bone must be the root: " + data.bones[i].name);
            // A bone that names itself as parent passes this lookup and is caught by OrderBones as
            // a cycle of one.
            data.bones[i].parent = data.FindBone(parents[i]);
            if (data.bones[i].parent < 0) return Fail("Parent bone not found: " + parents[i]);
        }
        // Runs last, since it follows the parent indices set just above.
        return OrderBones();
    }

    // "transform" names the mode; older texts say "inheritRotation" and "inheritScale" instead.
    bool ReadTransformMode(json_object* item, CSkBoneData& bone) {
        // The mode is read first, and the two inherit flags may then replace it. With "transform"
        // missing and "inheritScale" false the result is SK_TRANSFORM_NO_SCALE.
        std::string mode;
        if (!Text(item, "transform", "normal", mode)) return false;
        static const std::pair<const char*, SkTransformMode> kModes[] = {
            {"normal", SK_TRANSFORM_NORMAL},
            {"onlyTranslation", SK_TRANSFORM_ONLY_TRANSLATION},
            {"noRotationOrReflection", SK_TRANSFORM_NO_ROTATION_OR_REFLECTION},
            {"noScale", SK_TRANSFORM_NO_SCALE},
            {"noScaleOrReflection", SK_TRANSFORM_NO_SCALE_OR_REFLECTION}};
        bool known = false;
        for (const auto& [name, value] : kModes)
            if (mode == name) bone.transformMode = value, known = true;
        if (!known) return Fail("Unknown transform mode: " + mode);
        json_object* inheritRotation = Member(item, "inheritRotation");
        json_object* inheritScale = Member(item, "inheritScale");
        // Just a flag that is present and false counts. A missing flag means the bone inherits,
        // which leaves the mode from "transform" as it was.
        const bool noRotation = inheritRotation && !json_object_get_boolean(inheritRotation);
        const bool noScale = inheritScale && !json_object_get_boolean(inheritScale);
        if (noRotation && noScale)
            bone.transformMode = SK_TRANSFORM_ONLY_TRANSLATION;
        else if (noRotation)
            bone.transformMode = SK_TRANSFORM_NO_ROTATION_OR_REFLECTION;
        else if (noScale)
            bone.transformMode = SK_TRANSFORM_NO_SCALE;
        return true;
    }

    // The "bones" names and the "target" name of a constraint, as bone indices.
    bool ConstraintBones(json_object* item, const std::string& name, size_t most, std::vector<int32_t>& bones,
                         int32_t& target) {
        // Used where the target is a bone. Path constraints aim at a slot, so they call
        // ConstraintBoneList directly and look up their own target.
        if (!ConstraintBoneList(item, name, most, bones)) return false;
        std::string targetName;
        if (!Text(item, "target", "", targetName)) return false;
        target = data.FindBone(targetName);
        if (target < 0) return Fail("Target bone not found: " + targetName);
        return true;
    }

    // Appends to `bones`, so the list must come in empty; the callers pass the list of a freshly
    // made constraint. `most` is the largest count allowed: 2 for IK, the number of bones in the
    // skeleton for the others.
    bool ConstraintBoneList(json_object* item, const std::string& name, size_t most,
                            std::vector<int32_t>& bones) {
        json_object* names = Member(item, "bones");
        size_t count;
        if (!Array(names, "constraint bones", count)) return false;
        // An empty list is refused too, so a stored constraint has at least one bone.
        if (count == 0 || count > most) return Fail("Bad bone count in constraint: " + name);
        for (size_t i = 0; i < count; ++i) {
            json_object* boneName = json_object_array_get_idx(names, i);
            if (!json_object_is_type(boneName, json_type_string)) return Fail("Not a bone name in " + name);
            const int32_t bone = data.FindBone(json_object_get_string(boneName));
            if (bone < 0)
                return Fail(std::string("Constraint bone not found: ") + json_object_get_string(boneName));
            bones.push_back(bone);
        }
        return true;
    }

    bool ReadIkConstraints(json_object* list) {
        if (!list) return true;
        size_t count;
        if (!Array(list, "ik", count)) return false;
        for (size_t i = 0; i < count; ++i) {
            json_object* item = json_object_array_get_idx(list, i);
            CSkIkConstraintData ik;
            // Bending is positive unless the text says otherwise, which makes bendDirection 1 when
            // the member is missing.
            bool bendPositive = true;
            if (!Object(item, "ik constraint") || !Text(item, "name", "", ik.name) ||
                !ConstraintBones(item, ik.name, 2, ik.bones, ik.target) || !Number(item, "mix", 1, ik.mix) ||
                !Integer(item, "order", 0, ik.order))
                return false;
            if (json_object* bend = Member(item, "bendPositive"))
                bendPositive = json_object_get_boolean(bend);
            ik.bendDirection = bendPositive ? 1 : -1;
            // The second bone must hang directly from the first; a grandchild is refused. For
            // bones 3 and 5, the parent of bone 5 has to be 3. The size test comes first because a
            // constraint of one bone has no second entry to look at.
            if (ik.bones.size() == 2 && data.bones[size_t(ik.bones[1])].parent != ik.bones[0])
                return Fail("The second bone of an IK constraint must be the first one's child: " + ik.name);
            data.ikConstraints.push_back(std::move(ik));
        }
        return true;
    }

    // Mixes fall back to 1 and offsets to 0. "scaleX" and "scaleY" are offsets in this section, so
    // they fall back to 0 here, unlike the same members of a bone, which fall back to 1.
    bool ReadTransformConstraints(json_object* list) {
        if (!list) return true;
        size_t count;
        if (!Array(list, "transform", count)) return false;
        for (size_t i = 0; i < count; ++i) {
            json_object* item = json_object_array_get_idx(list, i);
            CSkTransformConstraintData constraint;
            if (!Object(item, "transform constraint") || !Text(item, "name", "", constraint.name) ||
                !ConstraintBones(item, constraint.name, data.bones.size(), constraint.bones,
                                 constraint.target) ||
                !Number(item, "rotateMix", 1, constraint.rotateMix) ||
                !Number(item, "translateMix", 1, constraint.translateMix) ||
                !Number(item, "scaleMix", 1, constraint.scaleMix) ||
                !Number(item, "shearMix", 1, constraint.shearMix) ||
                !Number(item, "rotation", 0, constraint.offsetRotation) ||
                !Number(item, "x", 0, constraint.offsetX) || !Number(item, "y", 0, constraint.offsetY) ||
                !Number(item, "scaleX", 0, constraint.offsetScaleX) ||
                !Number(item, "scaleY", 0, constraint.offsetScaleY) ||
                !Number(item, "shearY", 0, constraint.offsetShearY) ||
                !Integer(item, "order", 0, constraint.order))
                return false;
            data.transformConstraints.push_back(std::move(constraint));
        }
        return true;
    }

    // By "order"; a stable sort keeps IK, transform and path constraints in that order where orders tie,
    // as texts without orders expect.
    void OrderConstraints() {
        // Each step keeps its constraint's order value beside it for the sort alone. An IK of
        // order 1, a transform of order 0 and a path of order 1 are added in that sequence and
        // come out as transform, IK, path.
        std::vector<std::pair<int32_t, CSkConstraintStep>> steps;
        auto add = [&](const auto& list, SkConstraintKind kind) {
            // The index counts within one kind, so a step needs both its kind and its index to
            // find the constraint.
            for (size_t i = 0; i < list.size(); ++i)
                steps.push_back({list[i].order, CSkConstraintStep{kind, static_cast<int32_t>(i)}});
        };
        add(data.ikConstraints, SK_CONSTRAINT_IK);
        add(data.transformConstraints, SK_CONSTRAINT_TRANSFORM);
        add(data.pathConstraints, SK_CONSTRAINT_PATH);
        std::stable_sort(steps.begin(), steps.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& step : steps)
            data.constraintOrder.push_back(step.second);
    }

    // Every bone must reach the root through its parents; a loop of parents is refused.
    bool OrderBones() {
        // Walks from each unvisited bone up to one already ordered, then adds the walked bones in
        // reverse, so parents come first. If bone 1 has parent 2 and bone 2 has parent 0, the walk
        // from 1 collects 1, 2 and the order becomes 0, 2, 1. Bones are marked as they are walked,
        // so none is added twice.
        const size_t count = data.bones.size();
        std::vector<int8_t> state(count, 0); // 0 unvisited, 1 on the current path, 2 ordered
        // The root counts as ordered from the start. That ends the walks at bone 0, whose parent
        // is -1 and would not be a usable index.
        state[0] = 2;
        data.updateOrder = {0};
        for (size_t start = 1; start < count; ++start) {
            std::vector<int32_t> path;
            int32_t at = static_cast<int32_t>(start);
            while (state[size_t(at)] == 0) {
                state[size_t(at)] = 1;
                path.push_back(at);
                at = data.bones[size_t(at)].parent;
            }
            // The walk came back to a bone on its own path: with 1 under 2 and 2 under 1, starting
            // at 1 returns to 1 while its state is still 1.
            if (state[size_t(at)] == 1)
                return Fail("Bone parents form a cycle: " + data.bones[size_t(at)].name);
            // The path runs from child to parent, so it is added backwards.
            for (auto it = path.rbegin(); it != path.rend(); ++it) {
                state[size_t(*it)] = 2;
                data.updateOrder.push_back(*it);
            }
        }
        return true;
    }

    // A skeleton without slots is accepted. A slot's place in the text becomes its index, and
    // DrawOrderKey takes that index order as the starting draw order.
    bool ReadSlots(json_object* slots) {
        if (!slots) return true;
        size_t count;
        if (!Array(slots, "slots", count)) return false;
        data.slots.resize(count);
        for (size_t i = 0; i < count; ++i) {
            json_object* item = json_object_array_get_idx(slots, i);
            CSkSlotData& slot = data.slots[i];
            slot.index = static_cast<int32_t>(i);
            std::string bone;
            bool named = false;
            float rgba[4];
            // The attachment name is stored as text without a lookup, because the skins that hold
            // the attachments are read later. hasAttachment records whether a name was given.
            if (!Object(item, "slot") || !Text(item, "name", "", slot.name, &named) ||
                !Text(item, "bone", "", bone) || !Colour(item, "color", rgba) ||
                !Text(item, "attachment", "", slot.attachmentName, &slot.hasAttachment))
                return false;
            if (!named) return Fail("Slot has no name");
            slot.bone = data.FindBone(bone);
            if (slot.bone < 0) return Fail("Slot bone not found: " + bone);
            slot.r = rgba[0], slot.g = rgba[1], slot.b = rgba[2], slot.a = rgba[3];
        }
        return true;
    }

    // A mode member named by one of the texts; missing, the first one.
    template <typename Mode, size_t N>
    bool ModeName(json_object* item, const char* key, const std::pair<const char*, Mode> (&modes)[N],
                  Mode& out) {
        // The first entry of the table is also the default, so reordering a table changes what a
        // missing member means.
        std::string text;
        if (!Text(item, key, modes[0].first, text)) return false;
        for (const auto& [name, value] : modes)
            if (text == name) {
                out = value;
                return true;
            }
        return Fail(std::string("Unknown ") + key + ": " + text);
    }

    bool ReadPathConstraints(json_object* list) {
        if (!list) return true;
        size_t count;
        if (!Array(list, "path", count)) return false;
        // "percent" stands first because it is the default, although SK_POSITION_FIXED comes first
        // in the enum. The texts, not the enum's order, decide the match.
        static const std::pair<const char*, SkPositionMode> kPositionModes[] = {
            {"percent", SK_POSITION_PERCENT}, {"fixed", SK_POSITION_FIXED}};
        static const std::pair<const char*, SkSpacingMode> kSpacingModes[] = {
            {"length", SK_SPACING_LENGTH}, {"fixed", SK_SPACING_FIXED}, {"percent", SK_SPACING_PERCENT}};
        static const std::pair<const char*, SkRotateMode> kRotateModes[] = {
            {"tangent", SK_ROTATE_TANGENT},
            {"chain", SK_ROTATE_CHAIN},
            {"chainScale", SK_ROTATE_CHAIN_SCALE}};
        for (size_t i = 0; i < count; ++i) {
            json_object* item = json_object_array_get_idx(list, i);
            CSkPathConstraintData path;
            std::string slotName;
            if (!Object(item, "path constraint") || !Text(item, "name", "", path.name) ||
                !ConstraintBoneList(item, path.name, data.bones.size(), path.bones) ||
                !Text(item, "target", "", slotName) ||
                !ModeName(item, "positionMode", kPositionModes, path.positionMode) ||
                !ModeName(item, "spacingMode", kSpacingModes, path.spacingMode) ||
                !ModeName(item, "rotateMode", kRotateModes, path.rotateMode) ||
                !Number(item, "rotation", 0, path.offsetRotation) ||
                !Number(item, "position", 0, path.position) || !Number(item, "spacing", 0, path.spacing) ||
                !Number(item, "rotateMix", 1, path.rotateMix) ||
                !Number(item, "translateMix", 1, path.translateMix) || !Integer(item, "order", 0, path.order))
                return false;
            // Just the slot is checked here. Whether it shows a path attachment cannot be known
            // yet, since skins are read after the constraints.
            path.target = data.FindSlot(slotName);
            if (path.target < 0) return Fail("Path target slot not found: " + slotName);
            data.pathConstraints.push_back(std::move(path));
        }
        return true;
    }

    // ---- skins and attachments ----

    bool ReadSkins(json_object* skins) {
        // Accepts two layouts: an array of objects that each have "name" and "attachments", or one
        // object whose keys are the skin names and whose values are the slots. Both end in
        // ReadSkin.
        if (!skins) return true;
        if (json_object_is_type(skins, json_type_array)) {
            const size_t count = json_object_array_length(skins);
            for (size_t i = 0; i < count; ++i) {
                json_object* item = json_object_array_get_idx(skins, i);
                std::string name;
                bool named = false;
                if (!Object(item, "skin") || !Text(item, "name", "", name, &named)) return false;
                if (!named) return Fail("Skin has no name");
                if (!ReadSkin(name, Member(item, "attachments"))) return false;
            }
            return true;
        }
        if (!Object(skins, "skins")) return false;
        json_object_object_foreach(skins, name, slots) {
            if (!ReadSkin(name, slots)) return false;
        }
        return true;
    }

    // Builds the skin completely before it is added to the data, so a failure part way leaves no
    // half-read skin in the list.
    bool ReadSkin(const std::string& name, json_object* slots) {
        auto skin = std::make_unique<CSkSkin>();
        skin->name = name;
        // A skin without attachments is valid and is stored empty.
        if (slots) {
            if (!Object(slots, "skin slots")) return false;
            json_object_object_foreach(slots, slotName, attachments) {
                const int32_t slot = data.FindSlot(slotName);
                if (slot < 0) return Fail(std::string("Skin slot not found: ") + slotName);
                if (!Object(attachments, "skin attachments")) return false;
                json_object_object_foreach(attachments, attachmentName, map) {
                    std::unique_ptr<CSkAttachment> attachment = ReadAttachment(attachmentName, map);
                    if (!attachment) return false;
                    skin->Add(slot, std::move(attachment));
                }
            }
        }
        // A plain pointer to the object that data.skins owns. It stays good when the unique_ptr is
        // moved and when the list grows, because the skin itself does not move.
        if (name == "default") data.defaultSkin = skin.get();
        data.skins.push_back(std::move(skin));
        return true;
    }

    // Returns null after a failure, with the reason already in the error text. The key under which
    // the attachment stands serves as its name when it has no "name" member, and a missing "type"
    // means a region.
    std::unique_ptr<CSkAttachment> ReadAttachment(const std::string& key, json_object* map) {
        auto attachment = std::make_unique<CSkAttachment>();
        std::string type;
        if (!Object(map, "attachment") || !Text(map, "name", key, attachment->name) ||
            !Text(map, "type", "region", type))
            return nullptr;
        // Stays false for an unknown type, so the last line returns null for it as it does for a
        // failed read. Points and clipping are kept with just their name and kind.
        bool read = false;
        if (type == "region")
            read = ReadRegion(*attachment, map);
        else if (type == "boundingbox")
            attachment->kind = SK_ATTACHMENT_BOUNDING_BOX, read = ReadVertices(*attachment, map, -1);
        else if (type == "mesh")
            attachment->kind = SK_ATTACHMENT_MESH, read = ReadMesh(*attachment, map);
        else if (type == "linkedmesh")
            attachment->kind = SK_ATTACHMENT_LINKED_MESH, read = true;
        else if (type == "path")
            attachment->kind = SK_ATTACHMENT_PATH, read = ReadPath(*attachment, map);
        else if (type == "point" || type == "clipping")
            attachment->kind = SK_ATTACHMENT_OTHER, read = true;
        else
            Fail("Unknown attachment type: " + type);
        return read ? std::move(attachment) : nullptr;
    }

    // Looks for the region under "path", or else under the attachment's name, and also stores the
    // page's texture in the attachment. Without an atlas nothing is found, so a skeleton with a
    // region or mesh attachment cannot be read without one. The region's page must be a valid
    // index into the atlas's pages.
    const CSkAtlasRegion* FindRegion(CSkAttachment& attachment, json_object* map) {
        std::string path;
        if (!Text(map, "path", attachment.name, path)) return nullptr;
        const CSkAtlasRegion* region = atlas ? atlas->FindRegion(path) : nullptr;
        if (!region) Fail("Region not found in atlas: " + path + " (attachment: " + attachment.name + ")");
        if (region) attachment.texture = atlas->pages[size_t(region->page)].texture;
        return region;
    }

    bool ReadRegion(CSkAttachment& attachment, json_object* map) {
        // The placement has to be in the attachment before UpdateOffset runs below, since that
        // method takes size, scale, rotation and position from the fields. A missing width or
        // height counts as 32.
        if (!Number(map, "x", 0, attachment.x) || !Number(map, "y", 0, attachment.y) ||
            !Number(map, "rotation", 0, attachment.rotation) ||
            !Number(map, "scaleX", 1, attachment.scaleX) || !Number(map, "scaleY", 1, attachment.scaleY) ||
            !Number(map, "width", 32, attachment.width) || !Number(map, "height", 32, attachment.height))
            return false;
        const CSkAtlasRegion* region = FindRegion(attachment, map);
        if (!region) return false;
        attachment.SetUVs(region->u, region->v, region->u2, region->v2, region->rotate);
        attachment.UpdateOffset(float(region->width), float(region->height), float(region->originalWidth),
                                float(region->originalHeight), float(region->offsetX),
                                float(region->offsetY));
        return true;
    }

    // The vertices of a bounding box, path or mesh: `vertexCount` x, y pairs, or weighted runs. A count
    // of -1 takes "vertexCount" from the map.
    bool ReadVertices(CSkAttachment& attachment, json_object* map, int32_t vertexCount) {
        // A negative count asks for the map's own "vertexCount". Should the text itself hold a
        // negative number, the next check refuses it.
        if (vertexCount < 0 && !Integer(map, "vertexCount", 0, vertexCount)) return false;
        if (vertexCount < 0 || size_t(vertexCount) > kMaxVertices)
            return Fail("Invalid vertex count: " + attachment.name);
        std::vector<float> values;
        if (!Floats(Member(map, "vertices"), "vertices", values)) return false;
        // Two world values for each vertex, whether weighted or not; this is the number of floats
        // ComputeWorldVertices is meant to write.
        attachment.worldVerticesLength = vertexCount * 2;
        // The number of values alone tells the two layouts apart. Plain vertices take two values
        // each, while a weighted vertex with at least one bone takes five or more: the count and
        // four values for each bone.
        if (values.size() == size_t(vertexCount) * 2) {
            attachment.vertices = std::move(values);
            return true;
        }
        size_t at = 0;
        for (int32_t vertex = 0; vertex < vertexCount; ++vertex) {
            if (at >= values.size())
                return Fail("Vertex count does not match the vertices: " + attachment.name);
            // One run starts with its bone count. The tests make sure it is a whole number, no
            // larger than the skeleton's bone count, and that its four values per bone are
            // present; a count of 2 needs 8 more values. Bounding the count before the casts keeps
            // the multiplication small.
            const float boneCount = values[at++];
            if (!(boneCount >= 0) || boneCount > float(data.bones.size()) ||
                boneCount != std::floor(boneCount) || at + size_t(boneCount) * 4 > values.size())
                return Fail("Vertex count does not match the vertices: " + attachment.name);
            attachment.bones.push_back(static_cast<int32_t>(boneCount));
            // Splits the run into the two lists that ComputeWorldVertices walks. The values 2, 0,
            // 10, 0, 0.5, 1, -4, 0, 0.5 put 2, 0, 1 into bones and 10, 0, 0.5, -4, 0, 0.5 into
            // vertices.
            for (int32_t k = 0; k < int32_t(boneCount); ++k, at += 4) {
                const float bone = values[at];
                // The index is checked here because ComputeWorldVertices uses it on the skeleton's
                // bones without a test of its own.
                if (!(bone >= 0) || bone >= float(data.bones.size()) || bone != std::floor(bone))
                    return Fail("Invalid weighted vertices: " + attachment.name);
                attachment.bones.push_back(static_cast<int32_t>(bone));
                attachment.vertices.insert(attachment.vertices.end(),
                                           {values[at + 1], values[at + 2], values[at + 3]});
            }
        }
        // Values left over mean the count and the runs disagree, so the shape is refused rather
        // than cut short.
        if (at != values.size()) return Fail("Vertex count does not match the vertices: " + attachment.name);
        return true;
    }

    // Points of three vertices each (in-handle, point, out-handle); without constant speed the stored
    // lengths give one per point. A path of too few points is kept but moves no bone.
    bool ReadPath(CSkAttachment& attachment, json_object* map) {
        if (!ReadVertices(attachment, map, -1)) return false;
        json_object* closed = Member(map, "closed");
        json_object* constantSpeed = Member(map, "constantSpeed");
        // The two flags have opposite defaults: a path is open unless told otherwise, and has
        // constant speed unless told otherwise.
        attachment.closed = closed && json_object_get_boolean(closed);
        attachment.constantSpeed = !constantSpeed || json_object_get_boolean(constantSpeed);
        if (json_object* lengths = Member(map, "lengths"))
            if (!Floats(lengths, "lengths", attachment.lengths)) return false;
        // A point takes three vertices of two values, hence the division by 6: 12 vertices give 24
        // values and so 4 points, which need 4 lengths. With constant speed the lengths may be
        // missing or of another number, because they are not used then.
        if (!attachment.constantSpeed &&
            attachment.lengths.size() != size_t(attachment.worldVerticesLength / 6))
            return Fail("Path lengths do not match its points: " + attachment.name);
        return true;
    }

    bool ReadMesh(CSkAttachment& attachment, json_object* map) {
        std::vector<float> triangles;
        // The texture coordinates come first because they define the number of vertices, one pair
        // each. The triangle indices and the vertex list are both checked against that number.
        if (!Floats(Member(map, "uvs"), "uvs", attachment.regionUVs) ||
            !Floats(Member(map, "triangles"), "triangles", triangles))
            return false;
        if (attachment.regionUVs.size() % 2 != 0) return Fail("Mesh uvs are not pairs: " + attachment.name);
        const size_t vertexCount = attachment.regionUVs.size() / 2;
        if (triangles.size() % 3 != 0) return Fail("Mesh triangles are not triples: " + attachment.name);
        for (float index : triangles) {
            // Indices arrive as floats, so besides the range they must be whole numbers; 1.5 is
            // refused instead of being cut to 1.
            if (!(index >= 0) || index >= float(vertexCount) || index != std::floor(index))
                return Fail("Mesh triangle index out of range: " + attachment.name);
            attachment.triangles.push_back(static_cast<uint16_t>(index));
        }
        // ReadVertices refuses more than 65536 vertices, so the highest index in an accepted mesh
        // is 65535, the largest a uint16_t can hold.
        if (!ReadVertices(attachment, map, static_cast<int32_t>(vertexCount))) return false;
        const CSkAtlasRegion* region = FindRegion(attachment, map);
        if (!region) return false;
        // The mesh's own texture coordinates are within its region; scale them onto the page.
        const float width = region->u2 - region->u, height = region->v2 - region->v;
        // Changes the coordinates in place, so this must run exactly once for a mesh. For a region
        // with u from 0.25 to 0.75 the width is 0.5, and a mesh u of 0.5 becomes 0.25 + 0.5 * 0.5
        // = 0.5 on the page.
        for (size_t i = 0; i + 1 < attachment.regionUVs.size(); i += 2) {
            float& u = attachment.regionUVs[i];
            float& v = attachment.regionUVs[i + 1];
            if (region->rotate) {
                // Both values are copied first because u and v are references, and u is
                // overwritten before the old u is needed for v.
                const float ru = u, rv = v;
                u = region->u + rv * width;
                // On a turned region the mesh's u runs backwards along the page's v: a u of 0
                // lands on v2 and a u of 1 on v. This agrees with the corners that SetUVs gives a
                // rotated region.
                v = region->v + height - ru * height;
            } else {
                u = region->u + u * width;
                v = region->v + v * height;
            }
        }
        return true;
    }

    // ---- events and animations ----

    bool ReadEvents(json_object* events) {
        if (!events) return true;
        if (!Object(events, "events")) return false;
        json_object_object_foreach(events, name, map) {
            // Events are held through unique_ptr, so the pointers that animation keys take to them
            // stay good while the list grows.
            auto event = std::make_unique<CSkEventData>();
            event->name = name;
            if (!Object(map, "event") || !Integer(map, "int", 0, event->intValue) ||
                !Number(map, "float", 0, event->floatValue) ||
                !Text(map, "string", "", event->stringValue, &event->hasString))
                return false;
            data.events.push_back(std::move(event));
        }
        return true;
    }

    // Three sections have two accepted spellings: "deform" or "ffd", "paths" or "path",
    // "drawOrder" or "draworder". Where both are present the first one is used. The animation's
    // duration starts at 0 and is raised by the keys as they are read.
    bool ReadAnimations(json_object* animations) {
        if (!animations) return true;
        if (!Object(animations, "animations")) return false;
        json_object_object_foreach(animations, name, map) {
            auto animation = std::make_unique<CSkAnimation>();
            animation->name = name;
            if (!Object(map, "animation") || !ReadBoneTimelines(*animation, Member(map, "bones")) ||
                !ReadSlotTimelines(*animation, Member(map, "slots")) ||
                !ReadDeformTimelines(*animation,
                                     Member(map, "deform") ? Member(map, "deform") : Member(map, "ffd")) ||
                !ReadIkTimelines(*animation, Member(map, "ik")) ||
                !ReadTransformTimelines(*animation, Member(map, "transform")) ||
                !ReadPathTimelines(*animation,
                                   Member(map, "paths") ? Member(map, "paths") : Member(map, "path")) ||
                !ReadEventKeys(*animation, Member(map, "events")) ||
                !ReadDrawOrder(*animation, Member(map, "drawOrder") ? Member(map, "drawOrder")
                                                                    : Member(map, "draworder")))
                return false;
            data.animations.push_back(std::move(animation));
        }
        return true;
    }

    bool ReadCurve(json_object* key, CSkCurve& curve) {
        json_object* value = Member(key, "curve");
        // Without a "curve" the key stays linear, as does one whose curve is a string other than
        // "stepped".
        if (!value) return true;
        if (json_object_is_type(value, json_type_string)) {
            if (std::strcmp(json_object_get_string(value), "stepped") == 0) curve.type = CSkCurve::STEPPED;
            return true;
        }
        std::vector<float> c;
        if (IsNumber(value)) {
            // The newer form: cx1 here, the other three beside it.
            c.push_back(float(json_object_get_double(value)));
            float rest[3];
            // These follow in the order cy1, cx2, cy2, so that c has the same layout as the array
            // form. The fallbacks put the second control point at (1, 1).
            if (!Number(key, "c2", 0, rest[0]) || !Number(key, "c3", 1, rest[1]) ||
                !Number(key, "c4", 1, rest[2]))
                return false;
            c.insert(c.end(), rest, rest + 3);
        } else if (!Floats(value, "curve", c) || c.size() != 4) {
            // Also reached when Floats has already failed; its more exact message is kept, since
            // Fail does not replace a stored reason.
            return Fail("Invalid curve");
        }
        curve.type = CSkCurve::BEZIER;
        // Samples a cubic bezier from (0, 0) to (1, 1) at s = 0.1 to 0.9. The start point adds
        // nothing and the end point adds s * s * s. Control points (0.25, 0) and (0.75, 1) give a
        // first sample of x = 0.06075 + 0.02025 + 0.001 = 0.082 and y = 0.028. The end points are
        // not stored, as CSkCurve::Percent supplies them.
        for (int i = 1; i <= 9; ++i) {
            const float s = float(i) / 10, r = 1 - s;
            curve.samples[2 * (i - 1)] = 3 * r * r * s * c[0] + 3 * r * s * s * c[2] + s * s * s;
            curve.samples[2 * (i - 1) + 1] = 3 * r * r * s * c[1] + 3 * r * s * s * c[3] + s * s * s;
        }
        return true;
    }

    // Keys common to every timeline: time (never going back) and curve.
    bool ReadKeyTime(json_object* key, CSkTimeline& timeline, CSkAnimation& animation) {
        // Called first for each key, because it also checks that the key is an object. It adds one
        // time and one curve, and the caller then adds that key's values, names or order, so the
        // lists stay in step.
        float time;
        if (!Object(key, "key") || !Number(key, "time", 0, time)) return false;
        // Two keys may share a time; just a step backwards or a negative time is refused.
        if (time < 0 || (!timeline.times.empty() && time < timeline.times.back()))
            return Fail("Timeline keys out of order in animation: " + animation.name);
        timeline.times.push_back(time);
        CSkCurve curve;
        if (!ReadCurve(key, curve)) return false;
        timeline.curves.push_back(curve);
        // Raised by each timeline in turn, so the duration ends as the time of the latest key
        // among the timelines and events.
        animation.duration = std::max(animation.duration, time);
        return true;
    }

    bool ReadBoneTimelines(CSkAnimation& animation, json_object* bones) {
        if (!bones) return true;
        if (!Object(bones, "animation bones")) return false;
        json_object_object_foreach(bones, boneName, timelines) {
            const int32_t bone = data.FindBone(boneName);
            if (bone < 0) return Fail(std::string("Animation bone not found: ") + boneName);
            if (!Object(timelines, "bone timelines")) return false;
            json_object_object_foreach(timelines, kindName, keys) {
                CSkTimeline timeline;
                timeline.target = bone;
                const std::string kind = kindName;
                // Defaults that suit translate and shear: two values, each 0 when missing. Rotate
                // switches to the single member "angle", and scale changes the fallback to 1 so
                // that a missing axis keeps its size.
                const char *first = "x", *second = "y";
                float fallback = 0;
                if (kind == "rotate")
                    timeline.kind = SK_TIMELINE_ROTATE, first = "angle", second = nullptr;
                else if (kind == "translate")
                    timeline.kind = SK_TIMELINE_TRANSLATE;
                else if (kind == "scale")
                    timeline.kind = SK_TIMELINE_SCALE, fallback = 1;
                else if (kind == "shear")
                    timeline.kind = SK_TIMELINE_SHEAR;
                else
                    return Fail("Invalid timeline type for a bone: " + kind);
                size_t count;
                if (!Array(keys, kindName, count)) return false;
                for (size_t i = 0; i < count; ++i) {
                    json_object* key = json_object_array_get_idx(keys, i);
                    float a, b = 0;
                    if (!ReadKeyTime(key, timeline, animation) || !Number(key, first, fallback, a) ||
                        (second && !Number(key, second, fallback, b)))
                        return false;
                    timeline.values.push_back(a);
                    if (second) timeline.values.push_back(b);
                }
                // A timeline without keys is dropped here and in the other timeline readers, so a
                // stored timeline has at least one key.
                if (!timeline.times.empty()) animation.timelines.push_back(std::move(timeline));
            }
        }
        return true;
    }

    // Keys of the named numbers (each with its fallback when missing), one value each per key; IK keys
    // also give their bend direction.
    bool ReadNumberKeys(CSkAnimation& animation, json_object* keys, const char* what, CSkTimeline& timeline,
                        std::initializer_list<std::pair<const char*, float>> fields, bool bend = false) {
        // `what` is just the label for error texts. The timeline must come with its kind and
        // target set, and it is moved into the animation at the end, so the caller must not use it
        // afterwards.
        size_t count;
        if (!Array(keys, what, count)) return false;
        for (size_t i = 0; i < count; ++i) {
            json_object* key = json_object_array_get_idx(keys, i);
            if (!ReadKeyTime(key, timeline, animation)) return false;
            // Values lie key after key in the order of the fields, so that order decides what each
            // position means.
            for (const auto& [field, fallback] : fields) {
                float value;
                if (!Number(key, field, fallback, value)) return false;
                timeline.values.push_back(value);
            }
            // The direction follows the mix as a float. Two IK keys, one of mix 1 and one of mix
            // 0.5 with "bendPositive" false, are stored as 1, 1, 0.5, -1.
            if (bend) {
                json_object* bendPositive = Member(key, "bendPositive");
                timeline.values.push_back(!bendPositive || json_object_get_boolean(bendPositive) ? 1.0f
                                                                                                 : -1.0f);
            }
        }
        if (!timeline.times.empty()) animation.timelines.push_back(std::move(timeline));
        return true;
    }

    template <typename Constraint>
    static int32_t FindConstraint(const std::vector<Constraint>& constraints, const char* name) {
        // Gives the position within one kind's list, not a place in constraintOrder, and -1 when
        // the name is not there. That position is what a constraint timeline keeps as its target.
        for (size_t i = 0; i < constraints.size(); ++i)
            if (constraints[i].name == name) return static_cast<int32_t>(i);
        return -1;
    }

    // constraint -> keys of "mix" and "bendPositive".
    bool ReadIkTimelines(CSkAnimation& animation, json_object* constraints) {
        if (!constraints) return true;
        if (!Object(constraints, "animation ik")) return false;
        json_object_object_foreach(constraints, name, keys) {
            CSkTimeline timeline;
            timeline.kind = SK_TIMELINE_IK;
            timeline.target = FindConstraint(data.ikConstraints, name);
            if (timeline.target < 0) return Fail(std::string("IK constraint not found: ") + name);
            // The last argument adds the bend direction, which makes two values per IK key.
            if (!ReadNumberKeys(animation, keys, name, timeline, {{"mix", 1}}, true)) return false;
        }
        return true;
    }

    bool ReadTransformTimelines(CSkAnimation& animation, json_object* constraints) {
        if (!constraints) return true;
        if (!Object(constraints, "animation transform")) return false;
        json_object_object_foreach(constraints, name, keys) {
            CSkTimeline timeline;
            timeline.kind = SK_TIMELINE_TRANSFORM;
            timeline.target = FindConstraint(data.transformConstraints, name);
            if (timeline.target < 0) return Fail(std::string("Transform constraint not found: ") + name);
            // The order of these names sets the layout of the four values per key: rotate,
            // translate, scale, shear.
            if (!ReadNumberKeys(animation, keys, name, timeline,
                                {{"rotateMix", 1}, {"translateMix", 1}, {"scaleMix", 1}, {"shearMix", 1}}))
                return false;
        }
        return true;
    }

    // constraint -> "position", "spacing" and "mix" timelines.
    bool ReadPathTimelines(CSkAnimation& animation, json_object* constraints) {
        if (!constraints) return true;
        if (!Object(constraints, "animation paths")) return false;
        json_object_object_foreach(constraints, name, timelines) {
            const int32_t constraint = FindConstraint(data.pathConstraints, name);
            if (constraint < 0) return Fail(std::string("Path constraint not found: ") + name);
            if (!Object(timelines, "path timelines")) return false;
            json_object_object_foreach(timelines, kindName, keys) {
                CSkTimeline timeline;
                timeline.target = constraint;
                const std::string kind = kindName;
                // Set in each known branch, while an unknown kind returns at once, so it has a
                // value when tested below.
                bool read;
                if (kind == "position") {
                    // Position and spacing keys hold one value and mix keys two. A missing
                    // position or spacing is 0, not the value set on the constraint itself.
                    timeline.kind = SK_TIMELINE_PATH_POSITION;
                    read = ReadNumberKeys(animation, keys, kindName, timeline, {{"position", 0}});
                } else if (kind == "spacing") {
                    timeline.kind = SK_TIMELINE_PATH_SPACING;
                    read = ReadNumberKeys(animation, keys, kindName, timeline, {{"spacing", 0}});
                } else if (kind == "mix") {
                    timeline.kind = SK_TIMELINE_PATH_MIX;
                    read = ReadNumberKeys(animation, keys, kindName, timeline,
                                          {{"rotateMix", 1}, {"translateMix", 1}});
                } else {
                    return Fail("Invalid timeline type for a path constraint: " + kind);
                }
                if (!read) return false;
            }
        }
        return true;
    }

    bool ReadSlotTimelines(CSkAnimation& animation, json_object* slots) {
        if (!slots) return true;
        if (!Object(slots, "animation slots")) return false;
        json_object_object_foreach(slots, slotName, timelines) {
            const int32_t slot = data.FindSlot(slotName);
            if (slot < 0) return Fail(std::string("Animation slot not found: ") + slotName);
            if (!Object(timelines, "slot timelines")) return false;
            json_object_object_foreach(timelines, kindName, keys) {
                CSkTimeline timeline;
                timeline.target = slot;
                const std::string kind = kindName;
                if (kind == "attachment")
                    timeline.kind = SK_TIMELINE_ATTACHMENT;
                else if (kind == "color")
                    timeline.kind = SK_TIMELINE_COLOUR;
                else
                    return Fail("Invalid timeline type for a slot: " + kind);
                size_t count;
                if (!Array(keys, kindName, count)) return false;
                for (size_t i = 0; i < count; ++i) {
                    json_object* key = json_object_array_get_idx(keys, i);
                    if (!ReadKeyTime(key, timeline, animation)) return false;
                    // Attachment keys fill `names` and colour keys fill `values`, one name or four
                    // numbers a key. A missing or null name is stored as an empty string, which
                    // stands for no attachment. The names are not looked up in the skins here.
                    if (timeline.kind == SK_TIMELINE_ATTACHMENT) {
                        std::string name;
                        if (!Text(key, "name", "", name)) return false;
                        timeline.names.push_back(name);
                    } else {
                        float rgba[4];
                        if (!Colour(key, "color", rgba)) return false;
                        timeline.values.insert(timeline.values.end(), rgba, rgba + 4);
                    }
                }
                if (!timeline.times.empty()) animation.timelines.push_back(std::move(timeline));
            }
        }
        return true;
    }

    // skin -> slot -> attachment -> keys of "offset" and "vertices" (missing: no change from the setup
    // shape). Unweighted keys are kept as whole positions, the setup vertices added.
    bool ReadDeformTimelines(CSkAnimation& animation, json_object* skins) {
        if (!skins) return true;
        if (!Object(skins, "deform")) return false;
        json_object_object_foreach(skins, skinName, slots) {
            // Skins have to be read before animations for this lookup, and for the attachment
            // pointers the timelines keep.
            const CSkSkin* skin = data.FindSkin(skinName);
            if (!skin) return Fail(std::string("Deform skin not found: ") + skinName);
            if (!Object(slots, "deform slots")) return false;
            json_object_object_foreach(slots, slotName, attachments) {
                const int32_t slot = data.FindSlot(slotName);
                if (slot < 0) return Fail(std::string("Deform slot not found: ") + slotName);
                if (!Object(attachments, "deform attachments")) return false;
                json_object_object_foreach(attachments, attachmentName, keys) {
                    const CSkAttachment* attachment = skin->Get(slot, attachmentName);
                    // Regions and other attachments without a vertex list have nothing to deform,
                    // so they are refused just like a missing one.
                    if (!attachment || attachment->vertices.empty())
                        return Fail(std::string("Deform attachment not found: ") + attachmentName);
                    if (!ReadDeformKeys(animation, slot, *attachment, keys)) return false;
                }
            }
        }
        return true;
    }

    bool ReadDeformKeys(CSkAnimation& animation, int32_t slot, const CSkAttachment& attachment,
                        json_object* keys) {
        CSkTimeline timeline;
        timeline.kind = SK_TIMELINE_DEFORM;
        timeline.target = slot;
        // The skin owns the attachment and the skeleton data owns both the skin and this timeline,
        // so the pointer stays good as long as the data is kept whole.
        timeline.attachment = &attachment;
        // Each key stores exactly this many values, so key k starts at k * length in the
        // timeline's values.
        const size_t length = attachment.DeformLength();
        const bool weighted = !attachment.bones.empty();
        size_t count;
        if (!Array(keys, "deform keys", count)) return false;
        for (size_t i = 0; i < count; ++i) {
            json_object* key = json_object_array_get_idx(keys, i);
            int32_t offset;
            std::vector<float> given;
            if (!ReadKeyTime(key, timeline, animation) || !Integer(key, "offset", 0, offset)) return false;
            if (json_object* values = Member(key, "vertices");
                values && !Floats(values, "deform vertices", given))
                return false;
            // A key may give just a part of the shape, starting at `offset`. With a length of 8
            // and an offset of 4, up to 4 values fit. This check is what keeps the copy below
            // inside the deform.
            if (offset < 0 || size_t(offset) + given.size() > length)
                return Fail("Deform key past its attachment's vertices in animation: " + animation.name);
            if (timeline.values.size() + length > kMaxDeformValues)
                return Fail("Too many deform values in animation: " + animation.name);
            // Starts from zeros, so parts the key does not mention stay at the setup shape.
            std::vector<float> deform(length, 0.0f);
            std::copy(given.begin(), given.end(), deform.begin() + offset);
            // ComputeWorldVertices puts a deform in place of unweighted vertices but adds it to
            // weighted ones, so just the unweighted kind gets the setup positions added here.
            // Setup values 0, 0, 10, 0 with offset 2 and given values 1, 2 become 0, 0, 11, 2. For
            // weighted shapes the indices would not even match, as vertices holds three values
            // where the deform holds two.
            if (!weighted)
                for (size_t v = 0; v < length; ++v)
                    deform[v] += attachment.vertices[v];
            timeline.values.insert(timeline.values.end(), deform.begin(), deform.end());
        }
        if (!timeline.times.empty()) animation.timelines.push_back(std::move(timeline));
        return true;
    }

    bool ReadEventKeys(CSkAnimation& animation, json_object* keys) {
        // Event keys go into their own list rather than a timeline, so they have no curve and do
        // not pass through ReadKeyTime. The checks on time and the update of the duration are
        // repeated here for that reason.
        if (!keys) return true;
        size_t count;
        if (!Array(keys, "events", count)) return false;
        for (size_t i = 0; i < count; ++i) {
            json_object* key = json_object_array_get_idx(keys, i);
            CSkEvent event;
            std::string name;
            if (!Object(key, "event key") || !Number(key, "time", 0, event.time) ||
                !Text(key, "name", "", name))
                return false;
            // The definition is found before the values are read because it supplies the
            // fallbacks: a key without "int" or "float" takes the event's own numbers.
            event.data = data.FindEvent(name);
            if (!event.data) return Fail("Event not found: " + name);
            // Keeps the list sorted by time, with equal times allowed and left in text order.
            if (event.time < 0 || (!animation.events.empty() && event.time < animation.events.back().time))
                return Fail("Event keys out of order in animation: " + animation.name);
            if (!Integer(key, "int", event.data->intValue, event.intValue) ||
                !Number(key, "float", event.data->floatValue, event.floatValue) ||
                !Text(key, "string", "", event.stringValue))
                return false;
            animation.duration = std::max(animation.duration, event.time);
            animation.events.push_back(std::move(event));
        }
        return true;
    }

    bool ReadDrawOrder(CSkAnimation& animation, json_object* keys) {
        if (!keys) return true;
        size_t count;
        if (!Array(keys, "drawOrder", count)) return false;
        // One timeline covers the whole skeleton, so its target is left at 0 and has no meaning
        // for this kind.
        CSkTimeline timeline;
        timeline.kind = SK_TIMELINE_DRAW_ORDER;
        for (size_t i = 0; i < count; ++i) {
            json_object* key = json_object_array_get_idx(keys, i);
            if (!ReadKeyTime(key, timeline, animation)) return false;
            // Stays empty when the key has no "offsets", which stands for the setup order.
            std::vector<int32_t> order;
            if (json_object* offsets = Member(key, "offsets"); offsets && !DrawOrderKey(offsets, order))
                return false;
            timeline.orders.push_back(std::move(order));
        }
        if (!timeline.times.empty()) animation.timelines.push_back(std::move(timeline));
        return true;
    }

    // The slots moved by their offsets, the others keeping their relative order in the gaps.
    bool DrawOrderKey(json_object* offsets, std::vector<int32_t>& order) {
        size_t count;
        if (!Array(offsets, "offsets", count)) return false;
        const auto slotCount = static_cast<int32_t>(data.slots.size());
        // Works on places in the new order, with -1 for a place not yet taken. With four slots and
        // slot 1 moved by 2, slot 1 goes to place 3, slots 0, 2 and 3 are left as unchanged, and
        // filling the gaps gives 0, 2, 3, 1.
        order.assign(size_t(slotCount), -1);
        std::vector<int32_t> unchanged;
        int32_t original = 0;
        for (size_t i = 0; i < count; ++i) {
            json_object* item = json_object_array_get_idx(offsets, i);
            std::string slotName;
            int32_t offset;
            if (!Object(item, "offset") || !Text(item, "slot", "", slotName) ||
                !Integer(item, "offset", 0, offset))
                return false;
            const int32_t slot = data.FindSlot(slotName);
            if (slot < 0) return Fail("Draw order slot not found: " + slotName);
            // Entries must name slots in rising index order, because `original` just moves
            // forward. A slot named twice is caught here as well, since `original` has already
            // passed it.
            if (slot < original) return Fail("Draw order offsets out of order: " + slotName);
            while (original != slot)
                unchanged.push_back(original++);
            // Added in 64 bits, so that a huge offset cannot overflow before the range check. A
            // place already taken by another moved slot is refused too.
            const int64_t place = int64_t(original) + offset;
            if (place < 0 || place >= slotCount || order[size_t(place)] != -1)
                return Fail("Invalid draw order offset: " + slotName);
            order[size_t(place)] = original++;
        }
        // The slots after the last moved one have not been collected yet.
        while (original < slotCount)
            unchanged.push_back(original++);
        // Fills from the back because pop_back takes the last unchanged slot first, which keeps
        // their relative order. Each moved slot took one place of its own, so the gaps and the
        // unchanged slots are equal in number and the list cannot run out.
        for (int32_t i = slotCount - 1; i >= 0; --i)
            if (order[size_t(i)] == -1) {
                order[size_t(i)] = unchanged.back();
                unchanged.pop_back();
            }
        return true;
    }

    // The reader just borrows these, so all three must outlive it. The atlas may be null, which
    // matters once a region or mesh attachment looks for its region.
    CSkSkeletonData& data;
    const CSkAtlas* atlas;
    std::string& error;
};

} // namespace

// Parses the text into a tree, makes sure nothing but padding follows it, and lets a JsonReader
// fill the new data. The tree is released on return, since names and strings have been copied out
// of it. A failed read destroys the partly filled data and gives null.
std::unique_ptr<CSkSkeletonData> CSkSkeletonData::Read(const char* text, size_t length, const CSkAtlas* atlas,
                                                       std::string& error) {
    // Needed because Fail keeps a text that is already there, so an old message would hide the new
    // reason.
    error.clear();
    if (!text || length == 0) {
        error = "Invalid skeleton JSON: empty";
        return nullptr;
    }
    // The parser takes the length as an int, so a longer text could not be passed on correctly.
    if (length > size_t(INT32_MAX)) {
        error = "Invalid skeleton JSON: too long";
        return nullptr;
    }
    json_tokener* tokener = json_tokener_new();
    if (!tokener) {
        error = "Invalid skeleton JSON: out of memory";
        return nullptr;
    }
    JsonPtr root(json_tokener_parse_ex(tokener, text, static_cast<int>(length)));
    // The status and the end position live in the tokener, so both are fetched before it is freed.
    const json_tokener_error status = json_tokener_get_error(tokener);
    size_t used = json_tokener_get_parse_end(tokener);
    json_tokener_free(tokener);
    // White space and zero bytes after the JSON are accepted, so a caller may count a closing zero
    // byte in the length. The cast to unsigned char is required because isspace is undefined for
    // negative values.
    while (used < length && (std::isspace(static_cast<unsigned char>(text[used])) || text[used] == '\0'))
        ++used;
    // A text that stops in the middle leaves the tokener waiting for more, which is not success,
    // so it is refused here.
    if (!root || status != json_tokener_success || used != length) {
        error = std::string("Invalid skeleton JSON: ") +
                (status != json_tokener_success ? json_tokener_error_desc(status) : "text after the end");
        return nullptr;
    }
    auto data = std::make_unique<CSkSkeletonData>();
    JsonReader reader(*data, atlas, error);
    if (!reader.Read(root.get())) return nullptr;
    return data;
}
