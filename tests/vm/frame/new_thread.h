// The vector state belongs to a thread, so a test that needs it fresh runs on a new one.
#pragma once

#include <thread>

namespace zeb::test {

void on_new_thread(auto body) { std::thread(body).join(); }

}  // namespace zeb::test
