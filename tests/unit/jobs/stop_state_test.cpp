/*
 * Tests for StopRequests, a record of job ids asked to stop, and RunningChildren, which maps a job
 * id to a spawned child's handle so kill_child can end it. The helpers spawn real processes with
 * piped output and drain their ChildEvents to the end, so a natural exit (code 7) can be told
 * apart from a kill (-1).
 */
#include "jobs/stop_state.h"

#include <gtest/gtest.h>

namespace qa {
namespace {

// How a child's event stream ended: its exit code, or -1 for a signal.
int end_of(ChildEvents& events) {
    std::optional<int> code;
    while (auto event = events.next())
        if (auto* end = std::get_if<Terminated>(&*event)) code = end->code;
    return code.value_or(-1);
}

// A child that ends by itself with code 7 unless it is killed first.
SpawnedChild sleeper(const char* seconds = "0.5") {
    auto child = spawn_child(Command{"/bin/sh",
                                     {"-c", std::string("sleep ") + seconds + "; exit 7"},
                                     StdioMode::Null,
                                     StdioMode::Piped,
                                     StdioMode::Piped});
    if (!child) ADD_FAILURE() << child.error();
    return std::move(child).value();
}

SpawnedChild long_sleeper() {
    auto child = spawn_child(Command{"/usr/bin/sleep", {"30"}, StdioMode::Null, StdioMode::Piped, StdioMode::Piped});
    if (!child) ADD_FAILURE() << child.error();
    return std::move(child).value();
}

// Ids are matched byte for byte, a repeated request is still one flag that one clear removes, and
// clearing an id never requested is harmless.
TEST(StopRequests, RemembersEachIdUntilCleared) {
    StopRequests requests;
    EXPECT_FALSE(requests.is_stopped("job-1"));
    requests.request_stop("job-1");
    requests.request_stop("job-1");
    EXPECT_TRUE(requests.is_stopped("job-1"));
    EXPECT_FALSE(requests.is_stopped("JOB-1")) << "ids are compared byte for byte";
    EXPECT_FALSE(requests.is_stopped("job-1 "));
    requests.clear_stop("job-1");
    EXPECT_FALSE(requests.is_stopped("job-1")) << "a second request adds nothing to clear";
    requests.clear_stop("never-requested");
}

// kill_child also drops the entry, so later kills for the same or an unknown id do nothing.
TEST(RunningChildren, KillChildKillsTheRegisteredChildOnce) {
    RunningChildren children;
    auto child = long_sleeper();
    children.register_child("job", std::move(child.handle));
    children.kill_child("job");
    EXPECT_EQ(end_of(child.events), -1);
    children.kill_child("job");  // the entry is gone: nothing happens
    children.kill_child("no-such-job");
}

// unregister_child drops the handle without signalling the child, so it still exits 7, and a
// second unregister is harmless.
TEST(RunningChildren, UnregisterReleasesWithoutKilling) {
    RunningChildren children;
    auto child = sleeper();
    children.register_child("job", std::move(child.handle));
    children.unregister_child("job");
    children.kill_child("job");
    EXPECT_EQ(end_of(child.events), 7);
    children.unregister_child("job");
}

// Registering under an id already in use replaces the handle without killing the old child, so
// only the second child receives the kill.
TEST(RunningChildren, ANewChildReplacesTheOldWhichKeepsRunning) {
    RunningChildren children;
    auto first = sleeper();
    auto second = long_sleeper();
    children.register_child("job", std::move(first.handle));
    children.register_child("job", std::move(second.handle));
    children.kill_child("job");
    EXPECT_EQ(end_of(second.events), -1);
    EXPECT_EQ(end_of(first.events), 7) << "the replaced child is no longer reachable";
}

// sleeper("0") exits at once and end_of waits for that exit, so the kill targets a finished child
// and must not fail.
TEST(RunningChildren, KillingAChildThatEndedIsQuiet) {
    RunningChildren children;
    auto child = sleeper("0");
    children.register_child("job", std::move(child.handle));
    EXPECT_EQ(end_of(child.events), 7);
    children.kill_child("job");
}

}  // namespace
}  // namespace qa
