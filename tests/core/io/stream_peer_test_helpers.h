#pragma once

// Helpers for the stream tests.
//
// MemoryTestStream: a StreamPeer over a byte vector. Writes append; reads take bytes from the
// front and never wait (a full read of more than is there takes what is there and answers
// ERR_UNAVAILABLE).
// LoopbackListener: a TCP socket listening on 127.0.0.1 at a port the system chose, made with
// the POSIX socket back end, for tests that connect to a local server.

#include "core/io/net_socket.h"
#include "core/io/stream_peer.h"
#include "drivers/unix/net_socket_unix.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

class MemoryTestStream : public StreamPeer {
public:
	std::vector<uint8_t> bytes;
	size_t read_pos = 0;

	Error put_data(const uint8_t *p_data, int p_bytes) override {
		bytes.insert(bytes.end(), p_data, p_data + p_bytes);
		return OK;
	}
	Error put_partial_data(const uint8_t *p_data, int p_bytes, int &r_sent) override {
		r_sent = p_bytes;
		return put_data(p_data, p_bytes);
	}
	Error get_data(uint8_t *p_buffer, int p_bytes) override {
		int received = 0;
		get_partial_data(p_buffer, p_bytes, received);
		return received == p_bytes ? OK : ERR_UNAVAILABLE;
	}
	Error get_partial_data(uint8_t *p_buffer, int p_bytes, int &r_received) override {
		r_received = int(std::min(size_t(p_bytes), bytes.size() - read_pos));
		memcpy(p_buffer, bytes.data() + read_pos, size_t(r_received));
		read_pos += size_t(r_received);
		return OK;
	}
	int get_available_bytes() const override { return int(bytes.size() - read_pos); }
};

class LoopbackListener {
public:
	Ref<NetSocket> socket;
	uint16_t port = 0;

	LoopbackListener() {
		NetSocketUnix::make_default();
		socket = NetSocket::create();
		IP::Type type = IP::TYPE_IPV4;
		EXPECT_EQ(socket->open(NetSocket::TYPE_TCP, type), OK);
		EXPECT_EQ(socket->bind(IPAddress("127.0.0.1"), 0), OK);
		EXPECT_EQ(socket->listen(8), OK);
		EXPECT_EQ(socket->get_socket_address(nullptr, &port), OK);
	}

	// The next waiting connection (waiting up to p_timeout_ms for it), or null.
	Ref<NetSocket> accept(int p_timeout_ms = 5000) {
		IPAddress peer;
		uint16_t peer_port = 0;
		if (socket->poll(NetSocket::POLL_TYPE_IN, p_timeout_ms) != OK) {
			return Ref<NetSocket>();
		}
		return socket->accept(peer, peer_port);
	}
};
