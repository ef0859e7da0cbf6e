// SPDX-License-Identifier: ISC
// adagifer-check's system services on Windows (check/system.h). The
// check works in UTF-8; the system names files and arguments in UTF-16.
#include "system.h"

#include "console.h"
#include "handles.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <io.h>
#include <span>
#include <windows.h>

#include <bcrypt.h>

namespace
{

// `text`, UTF-16, as UTF-8.
std::string narrowed(const wchar_t *text)
{
	int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
	if (size <= 1)
		return "";
	std::string s(static_cast<std::size_t>(size - 1), '\0');
	WideCharToMultiByte(CP_UTF8, 0, text, -1, s.data(), size, nullptr, nullptr);
	return s;
}

// `text`, UTF-8, as UTF-16: empty where it is not valid UTF-8.
std::wstring widened(const char *text)
{
	int size = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, -1, nullptr, 0);
	if (size <= 1)
		return L"";
	std::wstring s(static_cast<std::size_t>(size - 1), L'\0');
	MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, -1, s.data(), size);
	return s;
}

} // namespace

std::vector<std::string> arguments(int argc, char **argv)
{
	// The C runtime gives argv in the ANSI code page, where most names
	// outside ASCII have no form; the command line itself is UTF-16.
	int n = 0;
	wchar_t **wide = CommandLineToArgvW(GetCommandLineW(), &n);
	if (wide == nullptr)
		return {argv, argv + argc};
	std::span<wchar_t *> all(wide, static_cast<std::size_t>(n));
	std::vector<std::string> args(all.size());
	std::transform(all.begin(), all.end(), args.begin(), narrowed);
	LocalFree(wide);
	return args;
}

bool openstandard()
{
	for (int fd = 0; fd <= 2; ++fd) {
		// A stream the process was started without has no handle, or the
		// runtime's mark for none.
		if (_get_osfhandle(fd) >= 0)
			continue;
		// Read-only, so that writes meant for it still fail as they would.
		int null = _open("NUL", _O_RDONLY | _O_BINARY);
		if (null < 0)
			return false;
		bool placed = null == fd || _dup2(null, fd) == 0;
		if (null != fd)
			_close(null);
		if (!placed)
			return false;
	}
	return true;
}

void failpastlimit()
{
	// Windows has no such limit: a write that finds no room fails.
}

bool show(int fd, std::string_view text)
{
	// The C runtime starts standard output and error in text mode, which
	// would write each LF as CR LF.
	_setmode(fd, _O_BINARY);
	if (!isconsole(fd))
		return writebytes(fd, text);
	// A line of valid UTF-8 goes to the console as characters; any other
	// goes as its bytes, which the console reads in its code page.
	while (!text.empty()) {
		std::size_t end = std::min(text.find('\n'), text.size() - 1) + 1;
		std::string_view line = text.substr(0, end);
		if (!validutf8(line)) {
			if (!writebytes(fd, line))
				return false;
		} else if (!writeconsole(fd, line)) {
			errno = errnofor(GetLastError());
			return false;
		}
		text.remove_prefix(end);
	}
	return true;
}

bool showsblocks(int fd)
{
	return isconsole(fd);
}

bool asksfileid = true;

namespace
{

// Puts into `m` the file open as `file` against the stream's, `stream`,
// each known by its volume's serial number and its 128-bit id there
// (FileIdInfo), which every name and link of a file shares: false where
// the system gives no FileIdInfo.
bool matchbyid(HANDLE file, HANDLE stream, Match &m)
{
	FILE_ID_INFO a, b;
	if (!GetFileInformationByHandleEx(file, FileIdInfo, &a, sizeof a) ||
	    !GetFileInformationByHandleEx(stream, FileIdInfo, &b, sizeof b))
		return false;
	// Wine answers a handle that its Unix side opened, as a POSIX shell's
	// redirection, with an id and no volume (0), and answers
	// GetFileInformationByHandle not at all; the id alone then tells,
	// though two volumes may hold a file of one id.
	const FILE_ID_128 none{};
	if (std::memcmp(&b.FileId, &none, sizeof none) == 0) {
		m = Match::untold;
		return true;
	}
	bool volume = a.VolumeSerialNumber == b.VolumeSerialNumber || a.VolumeSerialNumber == 0 ||
	              b.VolumeSerialNumber == 0;
	m = volume && std::memcmp(&a.FileId, &b.FileId, sizeof a.FileId) == 0 ? Match::same : Match::apart;
	return true;
}

// The file open as `file` against the stream's, `stream`, by the
// volume's serial number and the 64-bit index there that
// GetFileInformationByHandle gives, as systems before Windows 8 and file
// systems that give no FileIdInfo know them: untold where it gives
// neither.
Match matchbyindex(HANDLE file, HANDLE stream)
{
	BY_HANDLE_FILE_INFORMATION c, d;
	if (!GetFileInformationByHandle(file, &c) || !GetFileInformationByHandle(stream, &d))
		return Match::untold;
	return c.dwVolumeSerialNumber == d.dwVolumeSerialNumber &&
	                       c.nFileIndexHigh == d.nFileIndexHigh && c.nFileIndexLow == d.nFileIndexLow
	               ? Match::same
	               : Match::apart;
}

// The file open as `file` against the stream's, `stream`, by FileIdInfo
// where the system gives it (and asksfileid is set), else by the index:
// untold where the stream is a file on disk that the system names not.
Match matchof(HANDLE file, HANDLE stream)
{
	if (GetFileType(stream) != FILE_TYPE_DISK)
		return Match::apart;
	Match m = Match::apart;
	return asksfileid && matchbyid(file, stream, m) ? m : matchbyindex(file, stream);
}

// Opens the file or folder at `path` only to be asked its identity,
// shared with every writer: its handle, which CloseHandle closes, or
// INVALID_HANDLE_VALUE where `path` names none.
HANDLE openidentity(const char *path)
{
	std::wstring name = widened(path);
	if (name.empty())
		return INVALID_HANDLE_VALUE;
	return CreateFileW(name.c_str(), FILE_READ_ATTRIBUTES,
	                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
	                   OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

} // namespace

Match pathmatch(const char *path, int fd)
{
	HANDLE h = openidentity(path);
	if (h == INVALID_HANDLE_VALUE)
		return Match::apart;
	Match m = matchof(h, systemhandle(fd));
	CloseHandle(h);
	return m;
}

Match handlematch(int handle, int fd)
{
	return matchof(systemhandle(handle), systemhandle(fd));
}

bool irregular(const char *path)
{
	std::wstring name = widened(path);
	DWORD attributes = name.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW(name.c_str());
	return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

namespace
{

// The stamp of the file that `info` describes: the volume and the index
// there name it; the last-write time counts in hundreds of nanoseconds.
Stamp stampof(const BY_HANDLE_FILE_INFORMATION &info)
{
	auto wide = [](DWORD high, DWORD low) {
		return (static_cast<std::uint64_t>(high) << 32) | low;
	};
	return {info.dwVolumeSerialNumber, wide(info.nFileIndexHigh, info.nFileIndexLow),
	        static_cast<std::int64_t>(wide(info.nFileSizeHigh, info.nFileSizeLow)),
	        static_cast<std::int64_t>(
	                wide(info.ftLastWriteTime.dwHighDateTime, info.ftLastWriteTime.dwLowDateTime))};
}

} // namespace

std::int64_t now()
{
	FILETIME t;
	GetSystemTimePreciseAsFileTime(&t);
	return static_cast<std::int64_t>((static_cast<std::uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime);
}

std::int64_t second()
{
	return 10'000'000;
}

Stamp stamp(int handle)
{
	BY_HANDLE_FILE_INFORMATION info;
	if (!GetFileInformationByHandle(systemhandle(handle), &info))
		return {};
	return stampof(info);
}

Stamp stampat(const char *path)
{
	HANDLE h = openidentity(path);
	if (h == INVALID_HANDLE_VALUE)
		return {};
	BY_HANDLE_FILE_INFORMATION info;
	Stamp s = GetFileInformationByHandle(h, &info) ? stampof(info) : Stamp{};
	CloseHandle(h);
	return s;
}

bool madeup(int)
{
	// No file system of Windows' makes up a file's bytes as it is read.
	return false;
}

bool randomseed(std::uint64_t &seed)
{
	if (BCRYPT_SUCCESS(BCryptGenRandom(nullptr, reinterpret_cast<PUCHAR>(&seed), sizeof seed,
	                                   BCRYPT_USE_SYSTEM_PREFERRED_RNG)))
		return true;
	errno = EIO;
	return false;
}

// The user's folder for temporary files, from TMP or TEMP, with the
// separator it ends in: empty where there is none. The C runtime's
// tmpfile writes in the drive's root folder, which users may not write in.
static std::wstring tempfolder()
{
	DWORD size = GetTempPathW(0, nullptr);
	std::wstring folder(size, L'\0');
	DWORD length = size == 0 ? 0 : GetTempPathW(size, folder.data());
	if (length == 0 || length >= size)
		return L"";
	folder.resize(length);
	return folder;
}

std::string scratchfolder()
{
	std::wstring folder = tempfolder();
	// Named without the separator it ends in, as the user set it.
	if (folder.size() > 1 && folder.back() == L'\\')
		folder.pop_back();
	return narrowed(folder.c_str());
}

int scratchfile()
{
	std::wstring folder = tempfolder();
	if (folder.empty()) {
		errno = ENOENT;
		return -1;
	}
	static unsigned made = 0;
	for (int tries = 0; tries < 100; ++tries) {
		std::wstring name = folder + L"adagifer-check." + std::to_wstring(GetCurrentProcessId()) +
		                    L"." + std::to_wstring(made++) + L".tmp";
		// The system removes it once its last handle is closed, however
		// the process ends.
		HANDLE h = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
		                       FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
		if (h == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_EXISTS)
			continue;
		return descriptorof(h, _O_RDWR | _O_BINARY);
	}
	errno = EEXIST;
	return -1;
}

bool writescratch(int handle, std::string_view text)
{
	return writebytes(handle, text);
}

bool seekscratch(int handle, std::int64_t at)
{
	return _lseeki64(handle, at, SEEK_SET) == at;
}

bool truncatescratch(int handle, std::int64_t length)
{
	return _chsize_s(handle, length) == 0;
}

std::int64_t sendscratch(int, std::int64_t)
{
	// Standard output may be a console, which takes characters.
	return 0;
}
