#pragma once

#include <cstddef>
#include <functional>

// The one place where the program spreads work over threads.

// The number of workers "one per core" means: the cores the system reports,
// at least 1.
unsigned workersForAllCores();
//
// Runs task(index, worker) once for every index in 0 .. count-1 on up to
// `workers` threads (at least one; never more threads than indices), the
// calling thread being one of them. worker, from 0 up to the threads used,
// numbers the thread that runs the task, so that a task may work in scratch
// of its thread's own; two tasks with the same worker never run at the same
// time. Indices are taken in increasing order as threads become free. A
// thread that the system will not start leaves its share to the others.
//
// The caller's stop request (stop_request.h) holds in every thread, and is
// looked at before each index is taken.
//
// Returns when every index is done. A task that throws stops the taking of
// new indices; its exception (the first, when several throw) is thrown here
// after the other threads have finished their current task.
void parallelFor(std::size_t count, unsigned workers,
                 const std::function<void(std::size_t index, unsigned worker)>& task);
