// Whole files in and out, for the tests that set up and read back trees.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

inline std::string slurp(const std::filesystem::path &file)
{
	std::ifstream in(file, std::ios::binary);
	std::ostringstream s;
	s << in.rdbuf();
	return s.str();
}

inline void spit(const std::filesystem::path &file, std::string_view bytes)
{
	std::ofstream(file, std::ios::binary).write(bytes.data(),
	                                            static_cast<std::streamsize>(bytes.size()));
}
