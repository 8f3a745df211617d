#pragma once
// The phy_ variables: the physics body of an instance and the contact data of the current collision,
// converted between room units and the world's units.

// Adds them in their order; the instance registrar calls it after iap_data.
void Variable_RegisterPhysicsVariables();
