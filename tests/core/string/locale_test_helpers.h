#pragma once

// CommaLocale: while it lives, the calling thread runs under a numeric locale whose decimal
// point is "," (an installed one such as de_DE.UTF-8, else a minimal one compiled with
// localedef into a temporary folder), so tests can show that number text ignores the locale.
// `active()` is false when no such locale can be had; the test should then skip.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <langinfo.h>
#include <locale.h>
#include <string>
#include <unistd.h>

#if defined(NEMRA_SANITIZE_ADDRESS)
#include <sanitizer/lsan_interface.h>
#endif

class CommaLocale {
public:
	CommaLocale() {
		static const char *const installed[] = { "de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8", "it_IT.UTF-8", "ru_RU.UTF-8" };
		for (const char *name : installed) {
			if (_try(name)) {
				break;
			}
		}
		if (locale == (locale_t)0) {
			_compile();
		}
		if (locale != (locale_t)0) {
			previous = uselocale(locale);
		}
	}

	~CommaLocale() {
		if (locale != (locale_t)0) {
			uselocale(previous);
			freelocale(locale);
		}
	}

	CommaLocale(const CommaLocale &) = delete;
	CommaLocale &operator=(const CommaLocale &) = delete;

	bool active() const { return locale != (locale_t)0; }

private:
	locale_t locale = (locale_t)0;
	locale_t previous = (locale_t)0;

	bool _try(const char *p_name) {
		locale_t candidate = newlocale(LC_NUMERIC_MASK, p_name, (locale_t)0);
		if (candidate == (locale_t)0) {
			return false;
		}
		if (strcmp(nl_langinfo_l(RADIXCHAR, candidate), ",") != 0) {
			freelocale(candidate);
			return false;
		}
		locale = candidate;
		return true;
	}

	// A locale with only a numeric category, compiled from a few lines of source.
	void _compile() {
		if (access("/usr/bin/localedef", X_OK) != 0) {
			return;
		}
		char dir_template[] = "/tmp/nemra_locale_XXXXXX";
		const char *dir = mkdtemp(dir_template);
		if (dir == nullptr) {
			return;
		}
		const std::string source = std::string(dir) + "/comma.src";
		FILE *file = fopen(source.c_str(), "w");
		if (file != nullptr) {
			fputs("LC_NUMERIC\ndecimal_point \",\"\nthousands_sep \".\"\ngrouping 3;3\nEND LC_NUMERIC\n", file);
			fclose(file);
			// Exit status 1 only reports the categories left undefined.
			const std::string command = "/usr/bin/localedef -c -i " + source + " -f ANSI_X3.4-1968 " + dir + "/xx_XX >/dev/null 2>&1";
			if (system(command.c_str()) != -1) {
				const char *old_path = getenv("LOCPATH");
				const std::string saved = old_path ? old_path : "";
				setenv("LOCPATH", dir, 1);
#if defined(NEMRA_SANITIZE_ADDRESS)
				// The C library keeps the search path it built from LOCPATH for good.
				__lsan_disable();
#endif
				_try("xx_XX");
#if defined(NEMRA_SANITIZE_ADDRESS)
				__lsan_enable();
#endif
				if (old_path) {
					setenv("LOCPATH", saved.c_str(), 1);
				} else {
					unsetenv("LOCPATH");
				}
			}
		}
		// The loaded data stays valid once read.
		std::error_code ignored;
		std::filesystem::remove_all(dir, ignored);
	}
};
