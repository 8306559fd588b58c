#pragma once

// RegEx: one compiled regular expression (PCRE2 with 32-bit code units, so one code unit is one
// code point of a String and every offset counts code points), and RegExMatch, the outcome of
// one search. Every PCRE2 allocation of an object goes through the engine's allocator.
// A compiled RegEx may be used from several threads as long as nobody recompiles or clears it.
//
//   Ref<RegEx> re = RegEx::create_from_string("(\\d+)");
//   String s = re->sub("a1b22", "<$1>", true); // "a<1>b<22>"

#include "core/errors/error_list.h"
#include "core/object/ref_counted.h"
#include "core/string/ustring.h"
#include "core/templates/vector.h"

struct pcre2_real_code_32;
struct pcre2_real_general_context_32;

// The ranges of one successful search: group 0 is the whole match, end exclusive; a group that
// took no part reads start = end = -1.
class RegExMatch : public RefCounted {
	NMCLASS(RegExMatch, RefCounted);

	friend class RegEx;

	struct Range {
		int start = 0;
		int end = 0;
	};

	String subject;
	Vector<Range> data;

public:
	String get_subject() const { return subject; }
	/// Number of capturing groups (stored ranges minus one).
	int get_group_count() const;
	/// The group's text; empty when the group does not exist or took no part.
	String get_string(int p_group = 0) const;
	/// The group's start; -1 when it does not exist or took no part.
	int get_start(int p_group = 0) const;
	/// The group's end; -1 when it does not exist or took no part.
	int get_end(int p_group = 0) const;
};

class RegEx : public RefCounted {
	NMCLASS(RegEx, RefCounted);

	pcre2_real_general_context_32 *general_ctx = nullptr;
	pcre2_real_code_32 *code = nullptr;
	String pattern;

public:
	/// A new object on which `compile` was called (returned even when compiling failed).
	static Ref<RegEx> create_from_string(const String &p_pattern, bool p_show_error = true);

	/// Frees the compiled code; the pattern is kept.
	void clear();
	/// Compiles the pattern; a refused pattern is reported (as "<offset>: <message>") when
	/// `p_show_error` and leaves the object invalid.
	Error compile(const String &p_pattern, bool p_show_error = true);

	/// The first match between `p_offset` and `p_end` (-1: the end of the subject), or null.
	Ref<RegExMatch> search(const String &p_subject, int p_offset = 0, int p_end = -1) const;
	/// The subject with the first match (every match when `p_all`) between `p_offset` and
	/// `p_end` replaced; "$1", "${name}" insert groups. Text after `p_end` follows unchanged.
	String sub(const String &p_subject, const String &p_replacement, bool p_all = false, int p_offset = 0, int p_end = -1) const;

	bool is_valid() const { return code != nullptr; }
	String get_pattern() const { return pattern; }
	/// Number of capturing groups; 0 (reported) when invalid.
	int get_group_count() const;

	RegEx();
	~RegEx() override;

private:
	// One substitution with PCRE2's flags; returns PCRE2's result and writes `r_output` on
	// success only.
	int _sub(const String &p_subject, const String &p_replacement, int p_offset, int p_end, uint32_t p_flags, String &r_output) const;
};
