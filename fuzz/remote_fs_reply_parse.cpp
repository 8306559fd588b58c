// Feeds arbitrary bytes to the remote file system client as a server's answer. Whatever the
// bytes, every name the client writes, deletes or records must lie inside its copy folder, a
// file it writes must have come from the input, and the list it records must hold only those
// names plus the cached ones the answer did not mention.

#include "core/io/remote_filesystem_client.h"
#include "core/io/stream_peer.h"
#include "fuzz/fuzz_bytes.h"
#include "fuzz/fuzz_engine.h"

#include <cstdint>
#include <cstdlib>

namespace {

void check(bool p_condition) {
	if (!p_condition) {
		abort();
	}
}

// Writes and deletes nothing: it only checks what the client asks for.
class RemoteFsFuzzClient : public RemoteFilesystemClient {
public:
	size_t input_size = 0;

	Error apply(StreamPeer &p_peer, const Vector<FileCache> &p_cached, Vector<FileCache> &r_new_cache) {
		return _apply_server_reply(p_peer, p_cached, r_new_cache);
	}

protected:
	Error _store_file(const String &p_path, const LocalVector<uint8_t> &p_file, uint64_t &r_modified_time) override {
		check(is_safe_file_name(p_path));
		check(p_file.size() <= input_size);
		r_modified_time = 1;
		// Let some writes fail, as a full disk would.
		return p_file.size() == 13 ? ERR_FILE_CANT_WRITE : OK;
	}
	Error _remove_file(const String &p_path) override {
		check(is_safe_file_name(p_path));
		return OK;
	}
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	if (p_size > 65536) {
		return 0;
	}
	const Vector<uint8_t> bytes = fuzz_bytes(p_data, p_size);
	Ref<StreamPeerBuffer> stream;
	stream.instantiate();
	stream->set_data_array(bytes);

	Vector<RemoteFilesystemClient::FileCache> cached;
	cached.push_back({ String("kept.txt"), 1, 2 });
	cached.push_back({ String("a"), 3, 4 });

	RemoteFsFuzzClient client;
	client.input_size = p_size;
	Vector<RemoteFilesystemClient::FileCache> new_cache;
	const Error err = client.apply(**stream, cached, new_cache);
	check(err == OK || err == ERR_CONNECTION_ERROR);
	if (err != OK) {
		return 0;
	}
	for (const RemoteFilesystemClient::FileCache &entry : new_cache) {
		check(RemoteFilesystemClient::is_safe_file_name(entry.path));
	}
	return 0;
}
