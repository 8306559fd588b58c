/*
 * Answers each folder query from an environment variable and takes only an absolute value. The
 * three XDG queries share one helper, which falls back to the temporary folder when HOME gives no
 * absolute path.
 */
#include "platform/macos/os_macos.h"

#include <climits>
#include <unistd.h>

String OS_MacOS::get_temp_path() const {
	if (temp_path.is_empty()) {
		String path = get_environment("TMPDIR");
		// The length test keeps a TMPDIR of "/" whole, while "/var/tmp//" becomes "/var/tmp".
		while (path.length() > 1 && path.ends_with("/")) {
			path = path.left(-1);
		}
		temp_path = path.is_absolute_path() ? path : String("/tmp");
	}
	return temp_path;
}

String OS_MacOS::_xdg_folder(const char *p_variable, const char *p_home_fallback) const {
	const String value = get_environment(p_variable);
	// The base-directory rules ignore a relative value.
	if (value.is_absolute_path()) {
		return value;
	}
	const String home = get_environment("HOME");
	if (home.is_absolute_path()) {
		return home.path_join(p_home_fallback);
	}
	return get_temp_path();
}

String OS_MacOS::get_data_path() const {
	return _xdg_folder("XDG_DATA_HOME", ".local/share");
}

String OS_MacOS::get_config_path() const {
	return _xdg_folder("XDG_CONFIG_HOME", ".config");
}

String OS_MacOS::get_cache_path() const {
	return _xdg_folder("XDG_CACHE_HOME", ".cache");
}
