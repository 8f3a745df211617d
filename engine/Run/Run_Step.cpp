#include "Run/Run_Step.h"

#include "Room/CRoom.h"

uint64_t EventDispatchCounter = 0;
InstanceArray Run_ObjectChangeList;
InstanceArray Run_ActivationChangeList;
InstanceArray Run_DepthChangeList;

namespace {
bool InList(const InstanceList& list, const CInstance* instance) {
    for (const CInstance* at = list.head; at; at = at->depthNext)
        if (at == instance) return true;
    return false;
}
} // namespace

void Run_DropPendingInstance(CInstance* instance) {
    if (Run_ActivationChangeList.count > 0) {
        Run_ActivationChangeList.Remove(instance);
        if (Run_Room) {
            if (InList(Run_Room->activeInstances, instance))
                InstanceList_Remove(&Run_Room->activeInstances, instance);
            else if (InList(Run_Room->deactivatedInstances, instance))
                InstanceList_Remove(&Run_Room->deactivatedInstances, instance);
        }
    }
    Run_DepthChangeList.Remove(instance);
    Run_ObjectChangeList.Remove(instance);
}
