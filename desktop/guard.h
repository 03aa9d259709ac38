#pragma once
// The edge of every slot and event handler: nothing a handler throws may
// cross the toolkit's own frames (Qt does not carry exceptions), so each
// handler that can throw runs its body through here, and what it threw is
// shown where it happened.

#include <concepts>
#include <functional>
#include <utility>

namespace kz::desktop {

// Called inside a catch block: a data-file error shows its message, any other
// standard exception "发现错误：…", and an "end the program" ends it (see
// endFromHandler). Anything else goes on unwinding.
void showThrown();

// Runs body under showThrown. Returns false when body threw.
bool runGuarded(const std::function<void()> &body);

// A slot that runs f through runGuarded, for connect():
//   connect(button, &QPushButton::clicked, this, guarded([this] { Command1_Click(0); }));
// It takes the leading signal arguments f accepts, as a plain slot would.
template <class F>
struct Guarded {
    F f;
    template <class... A>
        requires std::invocable<F &, A...>
    void operator()(A &&...args)
    {
        try {
            f(std::forward<A>(args)...);
        } catch (...) {
            showThrown();
        }
    }
};
template <class F>
Guarded<F> guarded(F f)
{
    return Guarded<F>{std::move(f)};
}

// Ends the program for an "end the program" raised inside a handler. From
// the main loop itself the loop is left in good order; from a modal
// window's loop (or before the main loop) the handlers that opened it wait
// further up the stack and must not run on, so the data file is closed (an
// unfinished write is rolled back) and the program stops at once.
void endFromHandler(int code);
// Ends the program as a log-out or shut-down asks (TERM, HUP, INT): its open
// windows close from the top as their close boxes would, asking nothing and
// starting nothing (kz::ui::closeAllWindows: a question that was on screen
// counts as refused; what a window's own close asks is answered with its
// default, so a result being typed is stored as a close stores it), then the
// data file is closed and the program ends with code 0 (endFromHandler).
void endBySignal();
// main() says when its event loop runs.
void setMainLoopRunning(bool running);
// Tests replace how the program ends (they must not stop the test program).
void setEndHandler(std::function<void(int)> handler);

}  // namespace kz::desktop
