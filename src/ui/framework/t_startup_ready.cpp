// Whether the tasks have taken in that the system runs: the control FIFO's
// `ready` answer, for people and tests that must not press a key before the
// task that takes it has registered it.
//
// The run-system mail is handled in each task's own time, and its handlers
// register keys, views and menus by mails to other tasks of the same list.
// So the answer waits for two rounds: every task of the list has dealt with
// all it was sent until the start was done (the run-system mail among it),
// and then with all it was sent until that was seen (the registrations the
// first round mailed each other).
#include "ui/framework/t_startup_internal.h"

#include "core/runtime/l_mbox_watch.h"
#include "core/runtime/lsvc.h"

#include <algorithm>
#include <array>
#include <mutex>

namespace {

constexpr size_t kMostBoxes = NUM_MAILBOXES;
constexpr int kRounds = 2;

// Set by the start-up task, read by the answers of the control FIFO.
std::mutex s_lock;
size_t s_count = 0;
std::array<MBOX, kMostBoxes> s_boxes{};
// The sent counts the round in hand waits for: the start's, then those the
// answer saw when the first round was over (round 0: the start is not done).
std::array<U64, kMostBoxes> s_marks{};
int s_round = 0;

// The names of the boxes that have not yet dealt with their marks. A task
// still in its set-up is not waited for: it takes the mail once it serves
// its box (the battery and water-temperature tasks wait for the first
// ping's readings, which a held sonar never sends); a box no task reads
// (the date and time dialog's) is never served.
std::string waiting() {
    std::string text;
    for (size_t i = 0; i < s_count; ++i)
        if (mbox_served(s_boxes[i]) && mbox_handled_count(s_boxes[i]) < s_marks[i])
            text += std::string("waiting ") + str_mailboxes[s_boxes[i]] + "\n";
    return text;
}

} // namespace

namespace startup {

void mark_run_system(std::span<const MBOX> boxes) {
    std::lock_guard<std::mutex> g(s_lock);
    s_count = std::min(boxes.size(), kMostBoxes);
    for (size_t i = 0; i < s_count; ++i) {
        s_boxes[i] = boxes[i];
        s_marks[i] = mbox_sent_count(boxes[i]);
    }
    s_round = 1;
}

bool run_system_sent() {
    std::lock_guard<std::mutex> g(s_lock);
    return s_round > 0;
}

std::string ready_text() {
    std::lock_guard<std::mutex> g(s_lock);
    if (s_round == 0) return "ready 0\n";
    std::string left = waiting();
    while (left.empty() && s_round < kRounds) {
        ++s_round;
        for (size_t i = 0; i < s_count; ++i)
            s_marks[i] = mbox_sent_count(s_boxes[i]);
        left = waiting();
    }
    return left.empty() ? "ready 1\n" : "ready 0\n" + left;
}

} // namespace startup
