/* The built-in game-pad mapping table (Gamepad_MappingTable.txt, zlib licence beside it), read-only. */
    .section .rodata.vel_gamepad_mappings, "a", @progbits
    .globl vel_gamepad_mappings_start
vel_gamepad_mappings_start:
    .incbin "engine/IO/Gamepad_MappingTable.txt"
    .globl vel_gamepad_mappings_end
vel_gamepad_mappings_end:
    .section .note.GNU-stack, "", @progbits
