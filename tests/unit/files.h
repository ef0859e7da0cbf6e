// SPDX-License-Identifier: ISC
// Whole files in and out, for the tests that set up and read back trees,
// and the collections they write.
#pragma once

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "clockrun.h"
#include "oracle.h"

// All the bytes of file, or none where it cannot be read.
inline std::string slurp(const std::filesystem::path &file)
{
	std::ifstream in(file, std::ios::binary);
	std::ostringstream s;
	s << in.rdbuf();
	return s.str();
}

// Writes file anew with bytes.
inline void spit(const std::filesystem::path &file, std::string_view bytes)
{
	std::ofstream(file, std::ios::binary).write(bytes.data(),
	                                            static_cast<std::streamsize>(bytes.size()));
}

// Entries "#<i> www...\n" of 40 to 99 bytes, about size bytes in all.
inline std::string entries(std::size_t size)
{
	std::string file;
	for (int i = 0; file.size() < size; ++i) {
		file.append("#").append(std::to_string(i)).append(" ");
		file.append(static_cast<std::size_t>(35 + i * 7 % 60), 'w').append("\n");
	}
	return file;
}

// Makes datafile a sparse file of zero bytes, length long, with an entry
// "E<offset><text>" planted wherever a run of the next minutes, or one
// at a second of setseconds, lands.
inline void plantsparse(const std::filesystem::path &datafile, std::int64_t length,
                        std::string_view text = "")
{
	spit(datafile, "");
	std::filesystem::resize_file(datafile, static_cast<std::uintmax_t>(length));
	std::fstream f(datafile, std::ios::binary | std::ios::in | std::ios::out);
	auto plant = [&](std::int64_t second) {
		std::int64_t offset = drawnoffset(static_cast<std::uint16_t>(second), length);
		std::string entry = std::string("#E").append(std::to_string(offset)).append(text) + "#";
		f.seekp(offset);
		f.write(entry.data(), static_cast<std::streamsize>(entry.size()));
	};
	std::time_t now = std::time(nullptr);
	for (std::time_t t = now - 5; t < now + 120; ++t)
		plant(t);
	for (std::int64_t second : setseconds)
		plant(second);
}
