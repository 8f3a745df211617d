/*
 * Asks the player things in two ways. A modal call runs the host's dialog, waits and returns the
 * answer. An asynchronous call puts a record at the head of a linked list, and the record at the
 * tail is the one whose dialog is open. The step callback polls that dialog, the answer is stored
 * in the record as bytes and a status, and the result callback turns these into a map, unlinks the
 * record and opens the next dialog. That last step keeps the queue moving, so a result callback
 * has to end with DialogRequest_Remove.
 */
#include "Debug/InputQuery.h"

#include "Graphics_API/Graphics_DisplayDialog.h"
#include "Base/LoadSaveFOpen.h"
#include "Platform/MemoryManager.h"
#include "Base/Console.h"
#include "Support/Support_Data_Structures.h"
#include "host/dialogs/Dialogs.h"
#include "IO/LoadSaveFOpen_Async.h"
#include <charconv>
#include <cstring>
#include <memory>

namespace {

// Selects the host dialog in RequestOf and the form of the stored answer in CompleteFromAnswer; a
// new kind needs a case in both.
enum DialogRequestKind : int32_t { kInputQuery = 0, kQuestion = 1, kMessage = 2, kLogin = 3 };

struct DIALOG_REQ_CONTEXT;
// Newest at the head; the tail is the request whose dialog is open.
DIALOG_REQ_CONTEXT* DialogRequestQueue = nullptr;

void DialogRequest_Step(HTTP_REQ_CONTEXT* record);

struct DIALOG_REQ_CONTEXT : HTTP_REQ_CONTEXT {
    // The request made just before this one; null at the tail.
    DIALOG_REQ_CONTEXT* nextInQueue = nullptr;
    std::string text1; // caption, or the login's user name
    std::string text2; // prompt or message, or the login's password
    std::string text3; // the entry's default text
    int32_t kind;
    std::unique_ptr<host::PendingDialog> dialog; // while it is open

    DIALOG_REQ_CONTEXT(int32_t requestKind, AsyncResultCallback result)
        : HTTP_REQ_CONTEXT(nullptr, 0, result, nullptr, nullptr, false), kind(requestKind) {
        kindWord = 1;
        stepCallback = DialogRequest_Step;
    }
    ~DIALOG_REQ_CONTEXT() override {
        // A record destroyed while still queued would leave a dangling pointer in the list. After
        // DialogRequest_Remove the search finds nothing and changes nothing.
        Unqueue();
        // The login's answer holds a password: nothing of it stays in freed memory.
        if (data && dataCapacity > 0) std::memset(data, 0, size_t(dataCapacity));
        std::fill(text2.begin(), text2.end(), '\0');
    }

    void Unqueue() {
        // Walks the links rather than the records, so taking out the head needs no case of its
        // own.
        for (DIALOG_REQ_CONTEXT** link = &DialogRequestQueue; *link; link = &(*link)->nextInQueue) {
            if (*link != this) continue;
            *link = nextInQueue;
            nextInQueue = nullptr;
            return;
        }
    }
};

// Requests A, B and C, made in that order, are linked C, B, A, so this returns A; null for an
// empty queue.
DIALOG_REQ_CONTEXT* OldestRequest() {
    DIALOG_REQ_CONTEXT* oldest = DialogRequestQueue;
    while (oldest && oldest->nextInQueue)
        oldest = oldest->nextInQueue;
    return oldest;
}

// The record takes over a copy of the text as its answer.
void StoreAnswer(DIALOG_REQ_CONTEXT* record, int32_t status, const std::string& text) {
    HttpMutex_Guard http;
    MemoryManager_Free(record->data);
    const auto length = int32_t(text.size());
    record->data = static_cast<uint8_t*>(VEL_ALLOC(uint32_t(length + 1), false));
    std::memcpy(record->data, text.c_str(), size_t(length) + 1);
    // Both counts include the terminating zero: "OK" is stored as 3 bytes. AnswerText stops at the
    // zero, so it does not become part of the text.
    record->dataCapacity = record->dataLength = length + 1;
    record->httpStatus = status;
    record->state = ASYNC_STATE_FINISHED;
}

void DialogRequest_Complete(DIALOG_REQ_CONTEXT* record, int32_t status, const std::string& text) {
    StoreAnswer(record, status, text);
}

// The answer is "user#password" cut to the text limit; the user name's length n marks where the name
// ends: the status is n + 1 for a name, 0 for none.
void DialogRequest_CompleteLogin(DIALOG_REQ_CONTEXT* record, int32_t userLength, const std::string& joined) {
    StoreAnswer(record, 0, joined);
    // For "bob" and "xyz" the data is "bob#xyz" with a capacity of 8: n is 3, the zero replaces
    // the "#", the status is 4 and the password starts at index 4. When the name alone fills the
    // limit, the minimum keeps n on the buffer's last byte.
    const int32_t n = std::min(userLength, record->dataCapacity - 1);
    record->dataLength = n;
    if (n > 0) {
        record->data[n] = 0;
        record->httpStatus = n + 1;
    }
}

void PrintQuestionFinished(bool yes) {
    DebugConsole->Output(yes ? "Finished dialog - IDOK\n" : "Finished dialog - IDCANCEL\n");
}

void CompleteFromAnswer(DIALOG_REQ_CONTEXT* record, const host::DialogAnswer& answer) {
    switch (record->kind) {
    case kInputQuery:
        DialogRequest_Complete(record, answer.ok ? 1 : 0,
                               answer.ok ? InputQuery_Cut(answer.text.c_str()) : "");
        break;
    case kQuestion:
        // Questions share DialogResult_InputQuery: "1" becomes the value 1 for Yes, and the empty
        // text becomes 0 for No.
        DialogRequest_Complete(record, answer.ok ? 1 : 0, answer.ok ? "1" : "");
        PrintQuestionFinished(answer.ok);
        break;
    case kMessage:
        DialogRequest_Complete(record, 1, "OK");
        break;
    case kLogin:
        if (answer.ok) {
            // The limit covers name, "#" and password together, so a long name leaves less room
            // for the password. The name's uncut length goes along and is bounded in
            // DialogRequest_CompleteLogin.
            const std::string joined = InputQuery_Cut((answer.text + "#" + answer.password).c_str());
            DialogRequest_CompleteLogin(record, int32_t(answer.text.size()), joined);
        } else {
            DialogRequest_CompleteLogin(record, 0, "");
        }
        break;
    }
}

void DialogRequest_Step(HTTP_REQ_CONTEXT* base) {
    auto* record = static_cast<DIALOG_REQ_CONTEXT*>(base);
    // A request waiting behind another has no dialog yet, and one already answered has none any
    // more; both have nothing to poll.
    if (!record->dialog) return;
    host::DialogAnswer answer;
    if (!record->dialog->Poll(answer)) return;
    record->dialog.reset();
    CompleteFromAnswer(record, answer);
    std::fill(answer.password.begin(), answer.password.end(), '\0');
}

host::DialogRequest RequestOf(const DIALOG_REQ_CONTEXT& record) {
    host::DialogRequest request;
    switch (record.kind) {
    case kInputQuery:
        request.kind = host::DialogKind::InputQuery;
        request.defaultText = InputQuery_Cut(record.text3.c_str());
        break;
    case kQuestion:
        request.kind = host::DialogKind::Question;
        break;
    case kMessage:
        request.kind = host::DialogKind::Message;
        break;
    case kLogin:
        request.kind = host::DialogKind::Login;
        request.caption = "Login";
        request.defaultText = InputQuery_Cut(record.text1.c_str());
        request.defaultPassword = InputQuery_Cut(record.text2.c_str());
        // Returns before the shared lines below, which for a login would show the user name as the
        // caption and the password as the message.
        return request;
    }
    request.caption = record.text1;
    request.text = record.text2;
    return request;
}

// Opens the oldest request's dialog; an answer that is there at once completes it.
void DialogRequest_ShowNext() {
    DIALOG_REQ_CONTEXT* record = OldestRequest();
    // An answered request stays at the tail until its result callback removes it; without the
    // state test its dialog would open a second time.
    if (!record || record->dialog || record->state == ASYNC_STATE_FINISHED) return;
    record->dialog = host::Dialog_Start(RequestOf(*record));
    DialogRequest_Step(record);
}

void DialogRequest_Remove(DIALOG_REQ_CONTEXT* record) {
    // Has to come first: with the answered record still linked, OldestRequest would return it and
    // the next dialog would stay closed.
    record->Unqueue();
    DialogRequest_ShowNext();
}

std::string AnswerText(const HTTP_REQ_CONTEXT* record) {
    if (!record->data || record->dataLength <= 0) return "";
    return std::string(reinterpret_cast<const char*>(record->data),
                       strnlen(reinterpret_cast<const char*>(record->data), size_t(record->dataLength)));
}

// Serves text entries and questions. "result" holds the text and "value" the number at its start,
// so "12 apples" also gives 12. The record is read before it is unlinked.
int32_t DialogResult_InputQuery(HTTP_REQ_CONTEXT* base, void*, int32_t* mapId) {
    auto* record = static_cast<DIALOG_REQ_CONTEXT*>(base);
    const std::string text = AnswerText(record);
    *mapId = CreateDsMap(4, "id", double(record->id), nullptr, "result", 0.0, text.c_str(), "value",
                         InputQuery_ReadNumber(text.c_str()), nullptr, "status", double(record->httpStatus),
                         nullptr);
    DialogRequest_Remove(record);
    return ASYNC_EVENT_DIALOG;
}

int32_t DialogResult_Login(HTTP_REQ_CONTEXT* base, void*, int32_t* mapId) {
    auto* record = static_cast<DIALOG_REQ_CONTEXT*>(base);
    const std::string user = AnswerText(record);
    // dataLength is the name's length here, so this steps over the zero behind the name. After
    // Cancel the buffer holds one byte and the position is 1, which fails the test below and
    // leaves the password empty.
    const int32_t passwordAt = record->dataLength + 1;
    std::string password;
    if (record->data && passwordAt < record->dataCapacity)
        password = reinterpret_cast<const char*>(record->data) + passwordAt;
    *mapId = CreateDsMap(4, "id", double(record->id), nullptr, "username", 0.0, user.c_str(), "password", 0.0,
                         password.c_str(), "status", double(record->httpStatus), nullptr);
    std::fill(password.begin(), password.end(), '\0');
    DialogRequest_Remove(record);
    return ASYNC_EVENT_DIALOG;
}

int32_t DialogResult_Message(HTTP_REQ_CONTEXT* base, void*, int32_t* mapId) {
    auto* record = static_cast<DIALOG_REQ_CONTEXT*>(base);
    *mapId = CreateDsMap(2, "id", double(record->id), nullptr, "status", double(record->httpStatus), nullptr);
    DialogRequest_Remove(record);
    return ASYNC_EVENT_DIALOG;
}

// Copies the texts, null becoming empty, so the caller's strings need not outlive the call.
int32_t DialogRequest_Queue(int32_t kind, AsyncResultCallback result, const char* text1, const char* text2,
                            const char* text3) {
    Display_LeaveFullscreenForDialog();
    int32_t id;
    bool first;
    {
        HttpMutex_Guard http;
        auto* record = new DIALOG_REQ_CONTEXT(kind, result);
        record->text1 = text1 ? text1 : "";
        record->text2 = text2 ? text2 : "";
        record->text3 = text3 ? text3 : "";
        record->nextInQueue = DialogRequestQueue;
        DialogRequestQueue = record;
        id = record->id;
        // True when the queue was empty before. Otherwise an older request is still unfinished or
        // undelivered, and DialogRequest_Remove opens this one when its turn comes.
        first = !record->nextInQueue;
    }
    // Outside the lock: a dialog that waits for the player must not stall the web workers.
    if (first) DialogRequest_ShowNext();
    return id;
}

} // namespace

std::string InputQuery_Cut(const char* text) {
    if (!text) return "";
    // Counts bytes, not characters, and does not look past the limit for the end of a longer text.
    return std::string(text, strnlen(text, DIALOG_TEXT_LIMIT));
}

// Finds the extent of the number by hand before converting it, which keeps out words that
// from_chars would accept, such as "inf" and "nan".
double InputQuery_ReadNumber(const char* text) {
    if (!text) return 0;
    const char* at = text;
    while (*at == ' ' || *at == '\t')
        ++at;
    const char* start = at;
    if (*at == '+' || *at == '-') ++at;
    const char* digits = at;
    while (*at >= '0' && *at <= '9')
        ++at;
    if (*at == '.') ++at;
    while (*at >= '0' && *at <= '9')
        ++at;
    // No digit at all: "", "-", "abc" and "." end here, while ".5" and "5." go on.
    if (at == digits || (at == digits + 1 && *digits == '.')) return 0;
    if (*at == 'e' || *at == 'E') {
        const char* exponent = at + 1;
        if (*exponent == '+' || *exponent == '-') ++exponent;
        // An "e" counts when a digit follows it, so "5e" and "5em" both read as 5.
        if (*exponent >= '0' && *exponent <= '9') {
            at = exponent;
            while (*at >= '0' && *at <= '9')
                ++at;
        }
    }
    double value = 0;
    // from_chars takes a leading minus but no plus. "+2.5e3x" is passed on as "2.5e3" and gives
    // 2500.
    const char* from = *start == '+' ? start + 1 : start;
    // A number too large for a double leaves the value at its initial 0.
    std::from_chars(from, at, value);
    return value;
}

bool InputQueryDialog(const char* caption, const char* prompt, const char* defaultText, std::string& out) {
    Display_LeaveFullscreenForDialog();
    host::DialogRequest request;
    request.kind = host::DialogKind::InputQuery;
    request.caption = caption ? caption : "";
    request.text = prompt ? prompt : "";
    request.defaultText = InputQuery_Cut(defaultText);
    // Does not return before the dialog closes. It bypasses the request queue, so
    // DialogRequest_QueueLength does not count it.
    const host::DialogAnswer answer = host::Dialog_Run(request);
    if (!answer.ok) return false;
    out = InputQuery_Cut(answer.text.c_str());
    return true;
}

bool QuestionDialog(const char* caption, const char* message) {
    Display_LeaveFullscreenForDialog();
    host::DialogRequest request;
    request.kind = host::DialogKind::Question;
    request.caption = caption ? caption : "";
    request.text = message ? message : "";
    const bool yes = host::Dialog_Run(request).ok;
    PrintQuestionFinished(yes);
    return yes;
}

int32_t InputQuery_Async(const char* caption, const char* prompt, const char* defaultText) {
    return DialogRequest_Queue(kInputQuery, DialogResult_InputQuery, caption, prompt, defaultText);
}

int32_t InputQuery_QuestionAsync(const char* caption, const char* message) {
    return DialogRequest_Queue(kQuestion, DialogResult_InputQuery, caption, message, nullptr);
}

int32_t InputQuery_MessageAsync(const char* caption, const char* message) {
    return DialogRequest_Queue(kMessage, DialogResult_Message, caption, message, nullptr);
}

// The name and password travel in the places of caption and message; RequestOf uses them as the
// entry fields' defaults.
int32_t InputQuery_LoginAsync(const char* userName, const char* password) {
    return DialogRequest_Queue(kLogin, DialogResult_Login, userName, password, nullptr);
}

int32_t DialogRequest_QueueLength() {
    HttpMutex_Guard http;
    int32_t count = 0;
    // An answered request still counts until its result callback has unlinked it.
    for (const DIALOG_REQ_CONTEXT* record = DialogRequestQueue; record; record = record->nextInQueue)
        ++count;
    return count;
}
