/*
 * Turns opcode and type bytes into the mnemonics, suffixes and sizes of an instruction listing,
 * and traces a code offset back to script source. The opcode and type functions are pure lookups
 * on one byte. Source lookup takes two steps: DebugInfo_FindLine picks a pair for the offset, and
 * that pair goes with the source to DebugInfo_GetSourceText or DebugInfo_GetSourceLine. A failed
 * search can be passed straight on, as both accept a null pair.
 */
#include "Code/VM_Opcodes.h"
#include <cstdlib>
#include <cstring>
#include "Base/Function_Math_UTF8.h"

const char* VM_OpcodeName(uint8_t opcode) {
    switch (opcode) {
    case OP_POPV:
        return "popv";
    case OP_CONV:
        return "conv";
    case OP_MUL:
        return "mul";
    case OP_DIV:
        return "div";
    case OP_REM:
        return "rem";
    case OP_MOD:
        return "mod";
    case OP_ADD:
        return "add";
    case OP_SUB:
        return "sub";
    case OP_AND:
        return "and";
    case OP_OR:
        return "or";
    case OP_XOR:
        return "xor";
    case OP_NEG:
        return "neg";
    case OP_NOT:
        return "not";
    case OP_SHL:
        return "shl";
    case OP_SHR:
        return "shr";
    case OP_SET:
        return "set";
    case OP_POP:
        return "pop";
    case OP_PUSHV:
        return "pushv";
    case OP_PUSHI:
        return "push.i";
    case OP_DUP:
        return "dup";
    // Both call opcodes share one mnemonic, so the name alone does not tell them apart.
    case OP_CALLV:
    case OP_CALL:
        return "call";
    case OP_RET:
        return "ret";
    case OP_EXIT:
        return "exit";
    case OP_POPZ:
        return "popz";
    case OP_B:
        return "b";
    case OP_BT:
        return "bt";
    case OP_BF:
        return "bf";
    case OP_PUSHENV:
        return "pushenv";
    case OP_POPENV:
        return "popenv";
    case OP_PUSH:
        return "push";
    case OP_PUSHL:
        return "push.l";
    case OP_PUSHG:
        return "push.g";
    case OP_PUSHB:
        return "push.b";
    case OP_BREAK:
        return "break";
    default:
        return "unknown";
    }
}

const char* VM_TypeSuffix(uint8_t type) {
    static const char* const suffixes[16] = {".d", ".f", ".i", ".l", ".b", ".v", ".s", ".ds",
                                             ".~", ".u", "",   "",   "",   "",   "",   ".e"};
    // The mask keeps the index within the 16 entries, whatever the upper bits hold.
    return suffixes[type & 0xF];
}

int32_t VM_OperandSize(uint8_t type) {
    switch (type & 0xF) {
    case VMT_DOUBLE:
    case VMT_LONG:
        return 8;
    case VMT_FLOAT:
    case VMT_INT:
    case VMT_BOOL:
    case VMT_VARIABLE:
    case VMT_STRING:
        return 4;
    default:
        return 0;
    }
}

// Bits 7 and 5 decide: 0x80 (push.i 0x84, push 0xC0, call 0xD9) gives 1, both clear (add 0x0C, pop
// 0x45) gives 2, and the rest, such as b 0xB6 and break 0xFF, give 0.
int32_t VM_TypeLetterCount(uint8_t opcode) {
    if ((opcode & 0xA0) == 0x80) return 1;
    return (opcode & 0xA0) == 0 ? 2 : 0;
}

const DebugLinePair* DebugInfo_FindLine(const DebugLineTable* table, int32_t offset) {
    if (!table || !table->pairs || table->byteSize < int32_t(sizeof(DebugLinePair))) return nullptr;
    int32_t count = table->byteSize / int32_t(sizeof(DebugLinePair));
    const DebugLinePair* passed = nullptr;
    // Pairs must be in ascending code offset, as the scan stops at the first one beyond the
    // offset. With pairs at 0, 8 and 20, offset 12 yields the pair at 8; the last pair covers
    // everything from 20 on.
    for (int32_t i = 0; i < count && table->pairs[i].codeOffset <= offset; ++i)
        passed = &table->pairs[i];
    return passed;
}

const char* DebugInfo_GetSourceText(const DebugLinePair* pair, const char* source) {
    static char line[256];
    if (!pair || !source) return "<unknown source line>";
    int32_t characters = UTF8_Length(source);
    int32_t n = pair->sourcePosition > characters ? characters - 1 : pair->sourcePosition;
    const char* p = source;
    const char* lineStart = source;
    // A newline at the position itself is not consumed, so it belongs to the line it ends: in
    // "ab\ncd" position 2 gives "ab" and position 3 gives "cd".
    for (int32_t i = 0; i < n && *p; ++i)
        if (UTF8_GetChar(&p) == '\n') lineStart = p;
    char* out = line;
    const char* from = lineStart;
    while (*from && *from != '\n') {
        const char* next = from;
        uint16_t c = UTF8_GetChar(&next);
        // Stops before a character that would not fit whole, keeping the last of the 256 bytes for
        // the terminator.
        if (out - line + UTF8_EncodedBytes(c) > 255) break;
        UTF8_PutChar(&out, c);
        from = next;
    }
    *out = 0;
    return line;
}

int32_t DebugInfo_GetSourceLine(const DebugLinePair* pair, const char* source, char** name) {
    if (!pair || !source) return -1;
    int32_t length = int32_t(strlen(source));
    int32_t p = pair->sourcePosition > length ? length - 1 : pair->sourcePosition;
    // Reached by a negative position, or by an empty source whose clamp gave -1.
    if (p < 0) return -1;
    if (p == 0) return 1;
    static const char Directive[] = "#line ";
    int32_t count = 0;
    // Walks backwards counting newlines, so the nearest directive above the position wins.
    for (const char* at = source + p; at > source;) {
        --at;
        while (at > source && (uint8_t(*at) & 0xC0) == 0x80)
            --at; // to the lead byte
        if (*at != '\n') continue;
        const char* after = at + 1;
        if (strncmp(after, Directive, sizeof Directive - 1) != 0) {
            ++count;
            continue;
        }
        const char* nameStart = after + sizeof Directive - 1;
        const char* nameEnd = nameStart;
        while (*nameEnd && *nameEnd != ' ' && *nameEnd != '\t' && *nameEnd != '\n' && *nameEnd != '\r')
            ++nameEnd;
        const char* number = nameEnd;
        while (*number == ' ' || *number == '\t')
            ++number;
        // Written only when a directive is found; otherwise *name keeps what the caller put there.
        if (name) {
            size_t bytes = size_t(nameEnd - nameStart);
            *name = static_cast<char*>(malloc(bytes + 1));
            memcpy(*name, nameStart, bytes);
            (*name)[bytes] = 0;
        }
        // The count includes the newline ending the directive's own line, hence the -1: two lines
        // below "#line foo 10" count is 2, giving 11.
        return atoi(number) + count - 1;
    }
    return count + 1;
}
