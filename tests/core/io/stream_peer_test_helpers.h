#pragma once

// Helpers for the stream tests.
//
// LoopbackListener: a TCP socket listening on 127.0.0.1 at a port the system chose, made with
// the POSIX socket back end, for tests that connect to a local server.

#include "core/io/net_socket.h"
#include "drivers/unix/net_socket_unix.h"

#include <gtest/gtest.h>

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
