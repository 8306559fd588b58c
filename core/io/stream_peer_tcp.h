#pragma once

// StreamPeerTCP: a TCP connection as a StreamPeer, either one it opens itself or one a server
// accepted and handed over. The socket always runs non-blocking and the owner drives it with
// `poll` (typically once per frame), reading `get_status`; connecting never blocks, and an
// attempt that hangs fails at the first poll after its deadline. `get_data` and `put_data` wait
// until every byte has moved or the connection fails; the partial forms never wait.
// No lock: a connection is used by one thread at a time.
//
//   Ref<StreamPeerTCP> tcp; tcp.instantiate();
//   tcp->connect_to_host(IPAddress("127.0.0.1"), 6010);
//   while (tcp->get_status() == StreamPeerTCP::STATUS_CONNECTING) { tcp->poll(); }

#include "core/io/ip_address.h"
#include "core/io/net_socket.h"
#include "core/io/stream_peer.h"

class StreamPeerTCP : public StreamPeer {
	NMCLASS(StreamPeerTCP, StreamPeer);

public:
	enum Status {
		STATUS_NONE = 0,
		STATUS_CONNECTING = 1,
		STATUS_CONNECTED = 2,
		STATUS_ERROR = 3,
	};

	/// Seconds after which a pending connection attempt fails ("network/limits/tcp/
	/// connect_timeout_seconds"; the project settings write it at start-up).
	static inline int connect_timeout_seconds = 30;

	/// Chooses the local end before connecting; the status is not changed.
	Error bind(int p_port, const IPAddress &p_host);
	/// Starts connecting: OK with STATUS_CONNECTED or STATUS_CONNECTING.
	Error connect_to_host(const IPAddress &p_host, int p_port);
	/// Takes over a connected socket from a server.
	void accept_socket(Ref<NetSocket> p_sock, IPAddress p_host, uint16_t p_port);
	/// Advances the connection state; never waits.
	Error poll();
	Status get_status() const { return status; }
	/// Closes the socket and forgets the peer; the state becomes STATUS_NONE.
	void disconnect_from_host();
	/// The socket's poll of the given kind (OK ready, ERR_BUSY timed out, FAILED on error).
	Error wait(NetSocket::PollType p_type, int p_timeout = 0);
	void set_no_delay(bool p_enabled);

	IPAddress get_connected_host() const { return connected_host; }
	int get_connected_port() const { return connected_port; }
	/// The port of the local end; 0 when it cannot be read.
	int get_local_port() const;

	Error put_data(const uint8_t *p_data, int p_bytes) override;
	Error put_partial_data(const uint8_t *p_data, int p_bytes, int &r_sent) override;
	Error get_data(uint8_t *p_buffer, int p_bytes) override;
	Error get_partial_data(uint8_t *p_buffer, int p_bytes, int &r_received) override;
	int get_available_bytes() const override;

	/// Sends the bytes; with `p_block` waits until all are sent.
	Error write(const uint8_t *p_data, int p_bytes, int &r_sent, bool p_block);
	/// Receives bytes; with `p_block` waits until all arrived, else takes one receive's worth.
	/// ERR_FILE_EOF when the peer closed the connection (the bytes before are counted).
	Error read(uint8_t *p_buffer, int p_bytes, int &r_received, bool p_block);

	// ---- Script-facing form: a host name is resolved first (waiting for the resolver) ----
	Error _connect(const String &p_address, int p_port);

	StreamPeerTCP();
	~StreamPeerTCP() override;

private:
	Ref<NetSocket> _sock;
	uint64_t connect_deadline = 0;
	Status status = STATUS_NONE;
	IPAddress connected_host;
	uint16_t connected_port = 0;

	// The engine clock in milliseconds when a pending attempt gives up.
	static uint64_t _deadline_from_now();
};
