#pragma once

// RemoteFilesystemClient: copies a project tree from a file server on the network into a local
// cache folder, from which start-up then loads the project ("--remote-fs"). The cache folder
// holds "remote_filesystem.cache", a text list of the files held with their server and local
// modification times, and "remote_filesystem_files", the copy. One synchronisation sends the
// list; the server answers with the files that changed (downloaded and written) and those that
// went (deleted); everything else stays.
// The server's answer is not trusted: a file name that is empty, absolute, holds a backslash or
// a line break, or climbs out of the copy folder ends the synchronisation with
// ERR_CONNECTION_ERROR before anything is written; a file of 2 GiB or more is refused, and
// memory grows only with the bytes that actually arrive. The protocol sends the password and
// the files in clear over plain TCP: it is a development aid for a trusted network.
// The OS object owns one; `OS::setup_remote_filesystem` forwards to it. Runs on the calling
// thread (the main thread, at start-up) and blocks it; not for two threads at once.

#include "core/errors/error_list.h"
#include "core/string/ustring.h"
#include "core/templates/hash_set.h"
#include "core/templates/local_vector.h"
#include "core/templates/vector.h"

class StreamPeer;

class RemoteFilesystemClient {
public:
	/// One cached file.
	struct FileCache {
		String path; // Relative to the project root, as the server names it.
		uint64_t server_time = 0; // The server's modification time, only ever sent back.
		uint64_t local_time = 0; // The local copy's modification time right after it was written.
	};

	/// The port used when the server address names none.
	static constexpr int DEFAULT_PORT = 6010;
	/// The largest file accepted from the server (the receive buffer takes a 32-bit count).
	static constexpr uint64_t MAX_FILE_SIZE = 0x7FFFFFFF;
	/// The longest file name accepted from the server, in UTF-8 bytes.
	static constexpr int MAX_PATH_BYTES = 4096;

	/// The whole exchange. On OK `r_cache_path` becomes the absolute copy folder to load the
	/// project from; on failure it is left as given. The per-call state is cleared either way.
	Error synchronize_with_server(const String &p_host, int p_port, const String &p_password, String &r_cache_path);

	/// How start-up reads "--remote-fs <address>": the host is the text before the first ":",
	/// the port the text between it and the next ":" (or the end); without ":" the whole text
	/// is the host and the port is DEFAULT_PORT.
	static void parse_server_address(const String &p_address, String &r_host, int &r_port);
	/// Whether a file name from the server (or from the cache file) names a file inside the
	/// copy folder: not empty, relative, no backslash, no control character, never above the
	/// folder it starts in, and not the folder itself.
	static bool is_safe_file_name(const String &p_path);

	virtual bool has_cache_folder() const { return !cache_folder.is_empty(); }

protected:
	/// The cached files whose copies are unchanged since they were written. A copy changed
	/// since is deleted and left out, so the server sends it again.
	virtual Vector<FileCache> _load_cache_file();
	/// Writes one downloaded file into the copy folder; its modification time goes to
	/// `r_modified_time` (0 on failure).
	virtual Error _store_file(const String &p_path, const LocalVector<uint8_t> &p_file, uint64_t &r_modified_time);
	virtual Error _remove_file(const String &p_path);
	virtual Error _store_cache_file(const Vector<FileCache> &p_cache);
	virtual Error _synchronize_with_server(const String &p_host, int p_port, const String &p_password, String &r_cache_path);
	/// The copy folder: `cache_folder` joined with "remote_filesystem_files".
	virtual void _update_cache_path(String &r_path);

public:
	virtual ~RemoteFilesystemClient() {}

protected:
	/// Sends the request: magic, version, password, tags and the compressed list of cached files.
	void _send_request(StreamPeer &p_peer, const String &p_password, const Vector<FileCache> &p_cached);
	/// Reads the server's answer from the stream and applies it: files written or deleted, the
	/// new cache list built (the cached files the server did not list are kept at its end).
	/// A peer that is a TCP connection must stay connected; any peer must deliver every read.
	Error _apply_server_reply(StreamPeer &p_peer, const Vector<FileCache> &p_cached, Vector<FileCache> &r_new_cache);

	String cache_folder;
	HashSet<String> created_folders;

private:
	String _copy_folder() const;
};
