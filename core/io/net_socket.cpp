/*
 * Makes sockets through the installed factory, or reports and returns null without one.
 */
#include "core/io/net_socket.h"

#include "core/errors/error_macros.h"

Ref<NetSocket> NetSocket::create() {
	if (_create) {
		return Ref<NetSocket>(_create());
	}
	PRINT_ERROR("Unable to create network socket, platform not supported");
	return Ref<NetSocket>();
}
