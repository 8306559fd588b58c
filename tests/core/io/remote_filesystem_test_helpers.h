#pragma once

// Helpers for the remote file system client's tests.
//
// RemoteFsReply builds the bytes a server answers with (little-endian integers, strings with a
// 32-bit byte count). RemoteFsProbe opens the client's protected steps to the tests and points
// it at a cache folder. remote_fs_stream wraps bytes in a StreamPeerBuffer to read from.

#include "core/io/remote_filesystem_client.h"
#include "core/io/stream_peer.h"

#include <cstdint>
#include <string>
#include <vector>

class RemoteFsReply {
public:
	std::vector<uint8_t> bytes;

	RemoteFsReply &u32(uint32_t p_value) { return _le(p_value, 4); }
	RemoteFsReply &u64(uint64_t p_value) { return _le(p_value, 8); }
	RemoteFsReply &str(const std::string &p_text) {
		u32(uint32_t(p_text.size()));
		bytes.insert(bytes.end(), p_text.begin(), p_text.end());
		return *this;
	}
	// A file's content: its 64-bit byte count and the bytes.
	RemoteFsReply &content(const std::string &p_bytes) {
		u64(p_bytes.size());
		bytes.insert(bytes.end(), p_bytes.begin(), p_bytes.end());
		return *this;
	}

private:
	RemoteFsReply &_le(uint64_t p_value, int p_size) {
		for (int i = 0; i < p_size; i++) {
			bytes.push_back(uint8_t(p_value >> (8 * i)));
		}
		return *this;
	}
};

inline Ref<StreamPeerBuffer> remote_fs_stream(const std::vector<uint8_t> &p_bytes) {
	Ref<StreamPeerBuffer> stream;
	stream.instantiate();
	Vector<uint8_t> data;
	data.resize(int64_t(p_bytes.size()));
	for (size_t i = 0; i < p_bytes.size(); i++) {
		data.write[int64_t(i)] = p_bytes[i];
	}
	stream->set_data_array(data);
	return stream;
}

class RemoteFsProbe : public RemoteFilesystemClient {
public:
	using RemoteFilesystemClient::_apply_server_reply;
	using RemoteFilesystemClient::_load_cache_file;
	using RemoteFilesystemClient::_send_request;
	using RemoteFilesystemClient::_store_cache_file;

	void set_cache_folder(const String &p_folder) { cache_folder = p_folder; }
};
