// Answers the modal dialogs that an action opens, from inside GTK's nested
// loop, as a user would: a file chooser gets a path, an input box a text, a
// message box is read and closed. A modal dialog that no answer expects is
// closed and fails the test instead of hanging it; so does, when the
// answers go out of scope, an answer whose dialog never came.
#pragma once

#include <string>
#include <vector>

enum class ModalKind { FILE_CHOOSER, INPUT_BOX, MESSAGE_BOX };

struct ModalAnswer {
    ModalKind kind;
    std::string text;     // the path (file system bytes) or the typed text
    bool accept = true;   // false: cancel, or close the box with its close button
};

struct ModalSeen {
    ModalKind kind;
    std::string title;    // UTF-8
    std::string text;     // message boxes: the message, UTF-8
    std::string folder;   // cancelled file choosers: the folder they showed
};

class ModalAnswers {
public:
    explicit ModalAnswers(std::vector<ModalAnswer> answers);
    ~ModalAnswers();
    ModalAnswers(const ModalAnswers&) = delete;
    ModalAnswers& operator=(const ModalAnswers&) = delete;

    const std::vector<ModalSeen>& seen() const { return seen_; }
    // Answers still waiting for their dialog.
    std::size_t unused() const { return answers_.size() - next_; }
    // Withdraws the answers still waiting, for a test that could not know
    // whether their dialog would come and checks what came itself; returns
    // how many there were.
    std::size_t withdraw_unused();

private:
    static int on_tick(void* self);
    bool tick();
    void respond(void* dialog, int response);
    void forget(void* dialog);

    std::vector<ModalAnswer> answers_;
    std::size_t next_ = 0;
    std::vector<ModalSeen> seen_;
    std::vector<std::string> unexpected_;
    void* handled_ = nullptr;   // the dialog being answered
    long long handled_since_ = 0;  // monotonic microseconds
    // Dialogs answered whose response GTK has not passed on yet: a file
    // chooser holds it back while it checks the name, then gives it again
    // itself.
    struct Answered {
        void* dialog;
        long long since;  // monotonic microseconds
    };
    std::vector<Answered> answered_;
    unsigned source_ = 0;
};
