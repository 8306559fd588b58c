/*
 * Runs one synchronisation as a single blocking exchange. The client connects, loads the list of
 * cached files, sends it, applies the answer to the copy folder and finally rewrites the list. The
 * answer is decoded by a small reader that remembers its first failure, so a run of reads can be
 * checked once at the end. The cache folder and the set of folders already created are shared by
 * the steps for one call only; the public entry point clears them afterwards, whichever way the
 * inner function returned.
 */
#include "core/io/remote_filesystem_client.h"

#include "core/errors/error_macros.h"
#include "core/io/compression.h"
#include "core/io/dir_access.h"
#include "core/io/file_access.h"
#include "core/io/ip.h"
#include "core/io/stream_peer_tcp.h"
#include "core/os/os.h"
#include "core/string/print_string.h"
#include "core/variant/variant.h"

#include <cstring>

namespace {

constexpr const char *REMOTE_FS_CACHE_FILE = "remote_filesystem.cache";
constexpr const char *REMOTE_FS_COPY_FOLDER = "remote_filesystem_files";
// Downloads arrive in pieces of this size, so memory grows only with what the server sends.
constexpr int REMOTE_FS_READ_CHUNK = 65536;

// Reads the server's answer. A read that fails, or a TCP connection that is no longer up,
// counts as the server gone; nothing is allocated ahead of the bytes that arrive.
class RemoteFilesystemReplyReader {
public:
	explicit RemoteFilesystemReplyReader(StreamPeer &p_peer) :
			peer(p_peer), tcp(Object::cast_to<StreamPeerTCP>(&p_peer)) {}

	// For a peer that is not TCP the cast gives null, and only a failed read counts as a
	// disconnect.
	bool connected() const {
		return !failed && (!tcp || tcp->get_status() == StreamPeerTCP::STATUS_CONNECTED);
	}

	// Assembles a little-endian number of at most 8 bytes: 7A 17 00 00 gives 0x177A, which is
	// 6010. A failed read also gives 0, so callers must check for failure before they use the
	// value.
	uint64_t get_le(int p_size) {
		uint8_t bytes[8] = {};
		if (!read(bytes, p_size)) {
			return 0;
		}
		uint64_t value = 0;
		for (int i = 0; i < p_size; i++) {
			value |= uint64_t(bytes[i]) << (8 * i);
		}
		return value;
	}

	// A 32-bit byte count and that many bytes of UTF-8; empty when the count is out of range
	// or the bytes do not arrive.
	String get_path() {
		const uint32_t size = uint32_t(get_le(4));
		// Tested before the read, because the count comes from the peer and the bytes go into a
		// fixed array. The empty string returned on failure is later refused by is_safe_file_name,
		// so the caller needs no test of its own.
		if (failed || size > uint32_t(RemoteFilesystemClient::MAX_PATH_BYTES)) {
			return String();
		}
		char bytes[RemoteFilesystemClient::MAX_PATH_BYTES];
		if (!read(reinterpret_cast<uint8_t *>(bytes), int(size))) {
			return String();
		}
		String path;
		path.append_utf8(bytes, int(size));
		// A 0 byte would cut the name short: what is used must be what was sent.
		return int(path.utf8().length()) == int(size) ? path : String();
	}

	// Exactly p_size bytes into the buffer, which only ever grows; false when the size is too
	// large for a file or the bytes do not arrive.
	bool get_content(LocalVector<uint8_t> &r_buffer, uint64_t p_size) {
		r_buffer.clear();
		// The limit also keeps pos + chunk within 32 bits.
		if (p_size > RemoteFilesystemClient::MAX_FILE_SIZE) {
			return false;
		}
		uint32_t pos = 0;
		while (pos < p_size) {
			// 150000 bytes arrive as 65536, 65536 and 18928. A size of 0 skips the loop and
			// succeeds with an empty buffer.
			const uint32_t chunk = uint32_t(MIN(uint64_t(REMOTE_FS_READ_CHUNK), p_size - pos));
			r_buffer.resize(pos + chunk);
			// The pointer is fetched again for each piece, since the resize may have moved the
			// buffer.
			if (!read(r_buffer.ptr() + pos, int(chunk))) {
				return false;
			}
			pos += chunk;
		}
		return true;
	}

private:
	StreamPeer &peer;
	StreamPeerTCP *tcp;
	bool failed = false;

	bool read(uint8_t *p_buffer, int p_size) {
		// After one failure the peer is not read again, so later values cannot come from a stream
		// that is out of step. A read of 0 bytes does not touch the peer.
		if (!failed && p_size > 0 && peer.get_data(p_buffer, p_size) != OK) {
			failed = true;
		}
		return !failed;
	}
};

} // namespace

void RemoteFilesystemClient::parse_server_address(const String &p_address, String &r_host, int &r_port) {
	const int colon = p_address.find(":");
	if (colon < 0) {
		r_host = p_address;
		r_port = DEFAULT_PORT;
		return;
	}
	r_host = p_address.substr(0, colon);
	const int next = p_address.find(":", colon + 1);
	// In "devbox:7000:x" the colons are at 6 and 11, so 4 characters are taken, "7000". With no
	// second colon, -1 takes the rest.
	r_port = int(p_address.substr(colon + 1, next < 0 ? -1 : next - colon - 1).to_int());
}

bool RemoteFilesystemClient::is_safe_file_name(const String &p_path) {
	if (p_path.is_empty() || p_path.is_absolute_path() || p_path.contains("://")) {
		return false;
	}
	for (int i = 0; i < p_path.length(); i++) {
		const char32_t c = p_path[i];
		// Line breaks matter twice: both the cache file and the list sent to the server hold one
		// entry per line, so a name containing one would split into two entries.
		if (c == '\\' || c < 0x20 || c == 0x7F) {
			return false;
		}
	}
	int depth = 0;
	for (const String &part : p_path.split("/")) {
		if (part.is_empty() || part == ".") {
			continue;
		}
		// Checked after each part, not just at the end: "a/../b" runs 1, 0, 1 and passes, while
		// "a/../../b/c" reaches -1 and is refused although it would end at 1. "a/.." ends at 0,
		// the folder itself, and fails the last test.
		depth += part == ".." ? -1 : 1;
		if (depth < 0) {
			return false;
		}
	}
	return depth > 0;
}

String RemoteFilesystemClient::_copy_folder() const {
	return cache_folder.path_join(REMOTE_FS_COPY_FOLDER);
}

Vector<RemoteFilesystemClient::FileCache> RemoteFilesystemClient::_load_cache_file() {
	Vector<FileCache> file_cache;
	Ref<FileAccess> f = FileAccess::open(cache_folder.path_join(REMOTE_FS_CACHE_FILE), FileAccess::READ);
	if (f.is_null()) {
		return file_cache;
	}
	// The first line must be the number that _store_cache_file writes. Otherwise the list counts
	// as empty and no cached file is reported to the server.
	if (f->get_line().to_int() != 1) {
		return file_cache;
	}

	const String base_path = _copy_folder();
	while (!f->eof_reached()) {
		const Vector<String> parts = f->get_line().split("::");
		// The empty text after the last line break ends the loop here. A malformed line does too,
		// and the entries read before it are kept.
		if (parts.size() != 3) {
			break;
		}
		FileCache entry;
		entry.path = parts[0];
		entry.server_time = uint64_t(parts[1].to_int());
		entry.local_time = uint64_t(parts[2].to_int());
		if (!is_safe_file_name(entry.path)) {
			// Never deleted: the name may point anywhere.
			print_verbose(vformat("Remote Filesystem: Ignoring the cached name '%s'.", entry.path));
			continue;
		}
		const String full_path = base_path.path_join(entry.path);
		// A missing copy is left out, so the server is not told that it is held.
		if (!FileAccess::exists(full_path)) {
			continue;
		}
		if (FileAccess::get_modified_time(full_path) != entry.local_time) {
			DirAccess::remove_absolute(full_path);
			continue;
		}
		file_cache.push_back(entry);
	}
	return file_cache;
}

Error RemoteFilesystemClient::_store_file(const String &p_path, const LocalVector<uint8_t> &p_file, uint64_t &r_modified_time) {
	// Set first, so that the early returns below leave it at 0.
	r_modified_time = 0;
	const String full_path = _copy_folder().path_join(p_path);
	const String base_file_dir = full_path.get_base_dir();

	// Remembers folders for this synchronisation, so many files in one folder ask for it only
	// once. If creating it fails, opening the file below reports the problem.
	if (!created_folders.has(base_file_dir)) {
		DirAccess::make_dir_recursive_absolute(base_file_dir);
		created_folders.insert(base_file_dir);
	}

	Ref<FileAccess> f = FileAccess::open(full_path, FileAccess::WRITE);
	FAIL_IF_V_MSG(f.is_null(), ERR_FILE_CANT_OPEN, vformat("Unable to open file for writing to remote filesystem cache: '%s'.", full_path));
	f->store_buffer(p_file.ptr(), p_file.size());
	const Error err = f->get_error();
	if (err != OK) {
		return err;
	}
	// Closed before the time is read: a write still pending could change the time afterwards, and
	// the next _load_cache_file would take the copy for altered and delete it.
	f->close();
	r_modified_time = FileAccess::get_modified_time(full_path);
	return OK;
}

Error RemoteFilesystemClient::_remove_file(const String &p_path) {
	return DirAccess::remove_absolute(_copy_folder().path_join(p_path));
}

Error RemoteFilesystemClient::_store_cache_file(const Vector<FileCache> &p_cache) {
	const String path = cache_folder.path_join(REMOTE_FS_CACHE_FILE);
	const Error err = DirAccess::make_dir_recursive_absolute(path.get_base_dir());
	// An existing folder is the normal case from the second run on, so it does not count as a
	// failure.
	FAIL_IF_V_MSG(err != OK && err != ERR_ALREADY_EXISTS, err, vformat("Unable to create base directory to store cache file: '%s'.", path.get_base_dir()));

	Ref<FileAccess> f = FileAccess::open(path, FileAccess::WRITE);
	FAIL_IF_V_MSG(f.is_null(), ERR_FILE_CANT_OPEN, vformat("Unable to open the remote cache file for writing: '%s'.", path));
	f->store_line("1");
	for (const FileCache &entry : p_cache) {
		// An entry reads "level.scn::1700::1800": name, server time, local time. _load_cache_file
		// expects exactly these three parts, so the two must change together.
		f->store_line(entry.path + "::" + uitos(entry.server_time) + "::" + uitos(entry.local_time));
	}
	return OK;
}

void RemoteFilesystemClient::_update_cache_path(String &r_path) {
	r_path = _copy_folder();
}

Error RemoteFilesystemClient::synchronize_with_server(const String &p_host, int p_port, const String &p_password, String &r_cache_path) {
	const Error err = _synchronize_with_server(p_host, p_port, p_password, r_cache_path);
	// Cleared here, not in the inner function, which returns early in many places. A remembered
	// folder could be gone by the next call and would then not be created again.
	created_folders.clear();
	cache_folder = String();
	return err;
}

void RemoteFilesystemClient::_send_request(StreamPeer &p_peer, const String &p_password, const Vector<FileCache> &p_cached) {
	print_verbose("Remote Filesystem: Sending header");
	// Four bytes, without the literal's terminating zero. What follows has a fixed order, and the
	// server can only read it by position.
	p_peer.put_data(reinterpret_cast<const uint8_t *>("NRFS"), 4);
	p_peer.put_u32(1);

	print_verbose("Remote Filesystem: Sending password");
	uint8_t password[32] = {};
	// The field is always 32 bytes: a shorter password is filled up with zeros, a longer one is
	// cut, and of each character only the low 8 bits are sent.
	for (int i = 0; i < MIN(32, p_password.length()); i++) {
		password[i] = uint8_t(p_password[i]);
	}
	p_peer.put_data(password, 32);
	// The protocol sends the password as it is; at least no copy of it outlives the send.
	explicit_bzero(password, sizeof(password));

	print_verbose("Remote Filesystem: Tags.");
	Vector<String> tags;
	const OS *os = OS::get_singleton();
	tags.push_back(os ? os->get_identifier() : String());
	// Without an OS object the S3TC/BPTC tags are sent. A format not named below adds no tag,
	// leaving only the identifier.
	switch (os ? os->get_preferred_texture_format() : OS::PREFERRED_TEXTURE_FORMAT_S3TC_BPTC) {
		case OS::PREFERRED_TEXTURE_FORMAT_S3TC_BPTC:
			tags.push_back("bptc");
			tags.push_back("s3tc");
			break;
		case OS::PREFERRED_TEXTURE_FORMAT_ETC2_ASTC:
			tags.push_back("etc2");
			tags.push_back("astc");
			break;
		default:
			break;
	}
	p_peer.put_u32(uint32_t(tags.size()));
	for (const String &tag : tags) {
		p_peer.put_utf8_string(tag);
	}

	print_verbose("Remote Filesystem: Sending file list");
	// An empty list is a single 0, with no compressed size or data after it.
	if (p_cached.is_empty()) {
		p_peer.put_u32(0);
		return;
	}
	String list;
	for (const FileCache &entry : p_cached) {
		// The local time is not sent; it only serves to detect changes to the copy on this side.
		list += entry.path + "::" + uitos(entry.server_time) + "\n";
	}
	const CharString text = list.utf8();
	Vector<uint8_t> compressed;
	compressed.resize(Compression::get_max_compressed_buffer_size(text.length(), Compression::MODE_ZSTD));
	const int64_t compressed_size = Compression::compress(compressed.ptrw(), reinterpret_cast<const uint8_t *>(text.get_data()), text.length(), Compression::MODE_ZSTD);
	// Shrinks the worst-case buffer to what was used; a negative result is raised to 0 so that the
	// resize never gets a negative count.
	compressed.resize(MAX(compressed_size, int64_t(0)));
	// Uncompressed length first, then compressed size, then the data.
	p_peer.put_u32(uint32_t(text.length()));
	p_peer.put_u32(uint32_t(compressed.size()));
	p_peer.put_data(compressed.ptr(), int(compressed.size()));
}

// Works in two passes, because the server sends the complete list of names and times before the
// first file's content. All names are checked in the first pass, so a bad one returns before any
// copy is written or deleted. The second pass must follow the order of the list, since the
// contents carry no names.
Error RemoteFilesystemClient::_apply_server_reply(StreamPeer &p_peer, const Vector<FileCache> &p_cached, Vector<FileCache> &r_new_cache) {
	RemoteFilesystemReplyReader reader(p_peer);
	const uint32_t file_count = uint32_t(reader.get_le(4));
	FAIL_IF_V_MSG(!reader.connected(), ERR_CONNECTION_ERROR, "Remote filesystem server disconnected while waiting for file list");

	// Grows with the entries that arrive, never with the count the server claims.
	LocalVector<FileCache> server_files;
	HashSet<String> processed;
	for (uint32_t i = 0; i < file_count; i++) {
		FileCache entry;
		entry.path = reader.get_path();
		FAIL_IF_V_MSG(!is_safe_file_name(entry.path), ERR_CONNECTION_ERROR, "Invalid file name received from remote filesystem.");
		entry.server_time = reader.get_le(8);
		FAIL_IF_V_MSG(!reader.connected(), ERR_CONNECTION_ERROR, "Remote filesystem server disconnected while waiting for file info.");
		processed.insert(entry.path);
		server_files.push_back(entry);
	}

	bool failed = false;
	LocalVector<uint8_t> file_buffer;
	for (const FileCache &entry : server_files) {
		// A server time of 0 means the file is gone, and no size or content follows for it. After
		// a failure the remaining files are removed without reading further.
		if (entry.server_time == 0 || failed) {
			_remove_file(entry.path);
			continue;
		}
		const uint64_t file_size = reader.get_le(8);
		const bool received = reader.connected() && reader.get_content(file_buffer, file_size);
		if (!received) {
			PRINT_ERROR(vformat("Error retrieving file from remote filesystem: '%s'.", entry.path));
		}
		if (!received || !reader.connected()) {
			// The stream can no longer be trusted to be in step: this file and every later one go.
			_remove_file(entry.path);
			failed = true;
			continue;
		}
		FileCache stored = entry;
		if (_store_file(entry.path, file_buffer, stored.local_time) != OK) {
			failed = true;
			continue;
		}
		// Only files received and written get here. The others stay out of the new list, so the
		// next request does not claim to hold them.
		r_new_cache.push_back(stored);
	}

	print_verbose("Remote Filesystem: Updating the cache file.");
	for (const FileCache &entry : p_cached) {
		// With a, b and c cached and the server listing b as gone and d as new, the new list is d,
		// a, c. The set holds deleted names too, which keeps b from coming back.
		if (!processed.has(entry.path)) {
			r_new_cache.push_back(entry);
		}
	}
	// Also returned when a download failed part-way, so the caller still saves the list of the
	// files that did arrive.
	return OK;
}

Error RemoteFilesystemClient::_synchronize_with_server(const String &p_host, int p_port, const String &p_password, String &r_cache_path) {
	cache_folder = r_cache_path;
	{
		Ref<DirAccess> dir = DirAccess::create(DirAccess::ACCESS_FILESYSTEM);
		FAIL_IF_V(dir.is_null(), ERR_UNAVAILABLE);
		dir->change_dir(cache_folder);
		// Takes the folder in the form the directory object reports, since the later paths are all
		// built from it.
		cache_folder = dir->get_current_dir();
	}

	Ref<StreamPeerTCP> tcp_client;
	tcp_client.instantiate();

	IPAddress ip;
	// A literal address needs no lookup. If the host is a name and there is no IP object, ip stays
	// invalid and the check below ends the call.
	if (p_host.is_valid_ip_address()) {
		ip = IPAddress(p_host);
	} else if (IP::get_singleton()) {
		ip = IP::get_singleton()->resolve_hostname(p_host, IP::TYPE_ANY);
	}
	FAIL_IF_V_MSG(!ip.is_valid(), ERR_INVALID_PARAMETER, vformat("Unable to resolve remote filesystem server hostname: '%s'.", p_host));

	print_verbose(vformat("Remote Filesystem: Connecting to host %s, port %d.", String(ip), p_port));
	const Error err = tcp_client->connect_to_host(ip, p_port);
	FAIL_IF_V_MSG(err != OK, err, vformat("Unable to open connection to remote file server (%s, port %d) failed.", p_host, p_port));

	// Polling is what moves the connection on. The loop has no time limit of its own and ends when
	// the status leaves STATUS_CONNECTING.
	while (tcp_client->get_status() == StreamPeerTCP::STATUS_CONNECTING) {
		tcp_client->poll();
		if (OS::get_singleton()) {
			OS::get_singleton()->delay_usec(100);
		}
	}
	if (tcp_client->get_status() != StreamPeerTCP::STATUS_CONNECTED) {
		PRINT_ERROR(vformat("Connection to remote file server (%s, port %d) failed.", p_host, p_port));
		return ERR_CANT_CONNECT;
	}

	print_verbose("Remote Filesystem: Connection OK.");
	// Loading deletes copies that were changed, so it waits until the connection stands; an
	// unreachable server leaves the folder untouched.
	const Vector<FileCache> cached = _load_cache_file();
	_send_request(**tcp_client, p_password, cached);

	// Refreshes the status, so that a server that hung up on the request is noticed before the
	// reply is read.
	tcp_client->poll();
	FAIL_IF_V_MSG(tcp_client->get_status() != StreamPeerTCP::STATUS_CONNECTED, ERR_CONNECTION_ERROR, "Remote filesystem server disconnected after sending header.");

	Vector<FileCache> new_cache;
	const Error reply_err = _apply_server_reply(**tcp_client, cached, new_cache);
	// Returning here keeps the old cache file. Entries whose copies have gone are dropped when it
	// is next loaded.
	if (reply_err != OK) {
		return reply_err;
	}

	FAIL_IF_V_MSG(_store_cache_file(new_cache) != OK, ERR_FILE_CANT_OPEN, "Error writing the remote filesystem file cache.");
	print_verbose("Remote Filesystem: Update success.");
	// Done last, so the caller's path changes only after the list is stored.
	_update_cache_path(r_cache_path);
	return OK;
}
