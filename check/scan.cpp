// SPDX-License-Identifier: ISC
#include "scan.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <mutex>
#include <thread>

std::string_view opening(const Entry &e)
{
	return {e.start.data(), e.startlen};
}

bool slips(const Layout &layout)
{
	return layout.midlines * 2 < layout.hashes;
}

bool percentline(std::string_view line)
{
	return line.starts_with('%') &&
	       line.find_first_not_of(" \t\r", 1) == std::string_view::npos;
}

Entry wraparound(const Entry &tail, const Entry &head)
{
	Entry w = tail;
	w.bytes += head.bytes;
	w.inked = w.inked || head.inked;
	addopening(w, opening(head));
	if (w.zero < 0 && head.zero >= 0) {
		w.zero = head.zero;
		w.zeroline = head.zeroline;
	}
	if (head.bytes > 0)
		w.last = head.last;
	return w;
}

Failure readfailure(std::int64_t at)
{
	return {cannotread, "at byte " + std::to_string(at) + ": " + std::strerror(errno)};
}

Failure endsearly(std::int64_t at, std::int64_t end)
{
	return {changed, "it ends at byte " + std::to_string(at) + " of the " + std::to_string(end) +
	                         " it had"};
}

namespace
{

// The bytes of a chunk that a read of want bytes at offset at fills:
// what the read returned, and errno where it failed.
struct Chunk {
	std::vector<char> bytes;
	std::int64_t at = 0;
	long got = 0;
	int error = 0;
	bool ready = false; // read, and not yet handed over
};

// Reads a chunk from at, at most chunksize bytes and none past end, into
// room made where it has less.
void readchunk(const reader &file, std::int64_t at, std::int64_t end, Chunk &c)
{
	auto want = static_cast<std::size_t>(
	        std::min<std::int64_t>(end - at, static_cast<std::int64_t>(chunksize)));
	if (c.bytes.size() < want)
		c.bytes.resize(want);
	c.at = at;
	c.got = file.read(file.from, at, std::span(c.bytes).first(want));
	c.error = errno;
}

// What a chunk read says: none where it holds bytes to hand over.
Failure readout(const Chunk &c, std::int64_t end)
{
	errno = c.error;
	if (c.got < 0)
		return readfailure(c.at);
	if (c.got == 0)
		return endsearly(c.at, end);
	return {};
}

// readchunks, one chunk after another, into c.
Failure readinturn(const reader &file, std::int64_t first, std::int64_t end, const Chunkeach &each,
                   Chunk &c)
{
	for (std::int64_t at = first; at < end; at += c.got) {
		readchunk(file, at, end, c);
		if (Failure failed = readout(c, end); failed.kind != none)
			return failed;
		each(std::string_view(c.bytes.data(), static_cast<std::size_t>(c.got)), at);
	}
	return {};
}

} // namespace

Failure readchunks(const reader &file, std::int64_t first, std::int64_t end, const Chunkeach &each)
{
	// Two chunks: where there are more than two, the thread reads into one
	// while each has the other.
	std::array<Chunk, 2> chunks;
	if (end - first <= 2 * static_cast<std::int64_t>(chunksize))
		return readinturn(file, first, end, each, chunks[0]);
	std::mutex lock;
	std::condition_variable turn;
	bool done = false; // each has had its last chunk, or a failure
	std::thread reading;
	try {
		// Both chunks' room is had here, where its refusal can be answered,
		// so that the thread allocates nothing.
		for (Chunk &c : chunks)
			c.bytes.resize(chunksize);
		reading = std::thread([&] {
			for (std::int64_t at = first, k = 0; at < end; ++k) {
				Chunk &c = chunks[static_cast<std::size_t>(k % 2)];
				{
					std::unique_lock held(lock);
					turn.wait(held, [&] { return !c.ready || done; });
					if (done)
						return;
				}
				readchunk(file, at, end, c);
				{
					std::lock_guard held(lock);
					c.ready = true;
				}
				turn.notify_all();
				if (c.got <= 0)
					return;
				at += c.got;
			}
		});
	} catch (const std::exception &) {
		// No room for the second chunk (std::bad_alloc) or no thread to be
		// had (std::system_error, a limit on processes or on memory): the
		// chunks are read in turn into the first one's room.
		chunks[1].bytes = std::vector<char>();
		return readinturn(file, first, end, each, chunks[0]);
	}
	auto stop = [&] {
		{
			std::lock_guard held(lock);
			done = true;
		}
		turn.notify_all();
		reading.join();
	};
	Failure failed;
	try {
		for (std::int64_t at = first, k = 0; at < end && failed.kind == none; ++k) {
			Chunk &c = chunks[static_cast<std::size_t>(k % 2)];
			{
				std::unique_lock held(lock);
				turn.wait(held, [&] { return c.ready; });
			}
			failed = readout(c, end);
			if (failed.kind == none) {
				each(std::string_view(c.bytes.data(), static_cast<std::size_t>(c.got)), at);
				at += c.got;
			}
			{
				std::lock_guard held(lock);
				c.ready = false;
			}
			turn.notify_all();
		}
	} catch (...) {
		// each refused (std::bad_alloc): the thread stops before the
		// chunks it reads into are gone.
		stop();
		throw;
	}
	stop();
	return failed;
}
