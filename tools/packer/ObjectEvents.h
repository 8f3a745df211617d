#pragma once
// The event lists of the objects, from the compiled-code table: each `vel_Object_<object>_<Event>_<n>`
// entry becomes event (type of <Event>, subtype <n>) of that object, running that code index, so an
// object has exactly the events the game's code has written.
//
//   <Event>  Create Destroy Alarm Step Collision Keyboard Mouse Other Draw KeyPress KeyRelease Trigger
//   CleanUp <n>      the subtype: Alarm 0 to 11, Step 0 (normal), 1 (begin), 2 (end), Collision the other
//            object's name or index, Create, Destroy and CleanUp 0, the others 0 to 255

#include "tools/packer/CodeManifest.h"
#include "tools/packer/ObjectRecords.h"

#include <string>
#include <vector>

namespace packer {

// Adds the events; false with "<manifest>:<line>: ..." when an entry names no object of the list, no
// event, or a subtype the event cannot have.
bool AttachObjectEvents(const CodeManifest& code, const std::string& sourceName,
                        std::vector<ObjectRecord>& objects, std::string& error);

} // namespace packer
