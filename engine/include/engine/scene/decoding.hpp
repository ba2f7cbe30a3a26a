#pragma once
// What decoding sprite pixels shares across the process: the decoding threads, started once and
// kept, and pixel buffers handed from the pictures a load lets go to the ones it decodes.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace engine::decoding {

// Runs job(0) .. job(count - 1), each once, on the decoding threads and the calling thread, and
// returns when all have run. The threads start at the first call (min(cores, 4) - 1 of them,
// the cores being those the process may run on); where none can be had (a browser build without
// threads, a forked child) the caller runs every job. Calls from several threads take turns.
void runParallel(size_t count, const std::function<void(size_t)>& job);
// Threads beside the caller that runParallel uses (starting them if need be).
size_t workerCount();

// Pixel buffers between a load's release of old pictures and its decoding of new ones, so the
// new pixels land in memory that is already mapped (no page faults, no zero fill). Any thread.
namespace buffers {
// A buffer of exactly `bytes` bytes, its contents undefined: a kept one close to that size, or
// a new one (kept ones are freed first, so holding them never adds to the peak).
std::vector<uint8_t> take(size_t bytes);
// Keeps `buffer`'s storage for a later take (small ones are simply freed).
void give(std::vector<uint8_t>&& buffer);
// Frees every kept buffer.
void trim();
// Bytes kept now.
size_t keptBytes();
// Takes so far that were given kept memory.
size_t reusedCount();
}  // namespace buffers

}  // namespace engine::decoding
