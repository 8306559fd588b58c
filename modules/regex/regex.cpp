/*
 * Compiles a pattern with PCRE2 into code held by the object, then runs searches and substitutions
 * on it. A successful compile must come before these, since they refuse to run while the code
 * pointer is null. A search copies the offsets PCRE2 found into a match object together with the
 * subject, and that object's getters cut their answers from the two. Match data and contexts are
 * made and freed inside each call, so searches on one object share only the compiled code and the
 * general context that supplies the allocator.
 */
#include "modules/regex/regex.h"

#include "core/errors/error_macros.h"
#include "core/os/memory.h"
#include "core/variant/variant.h"

// Must be defined before the include, because pcre2.h reads it there.
#define PCRE2_CODE_UNIT_WIDTH 32
#include <pcre2.h>

#include <cstdio>

// Every PCRE2 allocation of a RegEx goes through the engine's allocator.
static void *_regex_malloc(PCRE2_SIZE p_size, void *p_user) {
	UNUSED(p_user);
	return Memory::alloc_static(p_size);
}

static void _regex_free(void *p_ptr, void *p_user) {
	UNUSED(p_user);
	if (p_ptr) {
		Memory::free_static(p_ptr);
	}
}

// The code points PCRE2 reads: a shared empty buffer for an empty string.
static PCRE2_SPTR32 _code_units(const String &p_str) {
	// Static, so the pointer stays valid after the return. For other strings it points into p_str,
	// which must outlive its use.
	static const char32_t empty = 0;
	return reinterpret_cast<PCRE2_SPTR32>(p_str.is_empty() ? &empty : p_str.get_data());
}

// PCRE2's message for an error code.
static String _pcre2_error_message(int p_code) {
	PCRE2_UCHAR32 buf[256];
	pcre2_get_error_message_32(p_code, buf, 256);
	return String(reinterpret_cast<const char32_t *>(buf));
}

// The subject length a search covers: the end when it lies inside the subject.
static int _effective_length(const String &p_subject, int p_end) {
	const int length = p_subject.length();
	// With a subject of 5 characters, an end of 3 gives 3, while -1 or 9 gives 5.
	return (p_end >= 0 && p_end < length) ? p_end : length;
}

/*************************************************************************/
/*  RegExMatch                                                           */
/*************************************************************************/

int RegExMatch::get_group_count() const {
	// Without this check, a match object that no search has filled would report -1 groups.
	if (data.is_empty()) {
		return 0;
	}
	return int(data.size() - 1);
}

String RegExMatch::get_string(int p_group) const {
	if (p_group < 0 || p_group >= data.size()) {
		return String();
	}
	const Range &range = data[p_group];
	if (range.start == -1) {
		return String();
	}
	return subject.substr(range.start, range.end - range.start);
}

int RegExMatch::get_start(int p_group) const {
	if (p_group < 0 || p_group >= data.size()) {
		return -1;
	}
	return data[p_group].start;
}

int RegExMatch::get_end(int p_group) const {
	if (p_group < 0 || p_group >= data.size()) {
		return -1;
	}
	return data[p_group].end;
}

/*************************************************************************/
/*  RegEx                                                                */
/*************************************************************************/

Ref<RegEx> RegEx::create_from_string(const String &p_pattern, bool p_show_error) {
	// The result of compile is dropped here, so callers learn of a refused pattern through
	// is_valid().
	Ref<RegEx> ret;
	ret.instantiate();
	ret->compile(p_pattern, p_show_error);
	return ret;
}

void RegEx::clear() {
	if (code) {
		pcre2_code_free_32(code);
		// The null pointer makes is_valid() false and keeps the destructor from freeing the code
		// twice.
		code = nullptr;
	}
}

Error RegEx::compile(const String &p_pattern, bool p_show_error) {
	// Stored before compiling, so get_pattern() returns a refused pattern too.
	pattern = p_pattern;
	clear();

	int err = 0;
	PCRE2_SIZE offset = 0;
	pcre2_compile_context_32 *cctx = pcre2_compile_context_create_32(general_ctx);
	// PCRE2_DUPNAMES lets several groups carry the same name. On failure the result is null, and
	// err and offset say what went wrong and where.
	code = pcre2_compile_32(_code_units(pattern), PCRE2_SIZE(pattern.length()), PCRE2_DUPNAMES, &err, &offset, cctx);
	pcre2_compile_context_free_32(cctx);

	if (!code) {
		if (p_show_error) {
			const String text = vformat("%d: %s", uint64_t(offset), _pcre2_error_message(err));
			_err_print_error(FUNCTION_STR, __FILE__, __LINE__, text);
		}
		return FAILED;
	}
	return OK;
}

Ref<RegExMatch> RegEx::search(const String &p_subject, int p_offset, int p_end) const {
	FAIL_IF_V(!is_valid(), nullptr);
	FAIL_IF_V_MSG(p_offset < 0, nullptr, "RegEx search offset must be >= 0");

	Ref<RegExMatch> result;
	result.instantiate();

	const int length = _effective_length(p_subject, p_end);
	pcre2_match_context_32 *mctx = pcre2_match_context_create_32(general_ctx);
	pcre2_match_data_32 *match = pcre2_match_data_create_from_pattern_32(code, general_ctx);

	// The offset moves only the starting point, so a lookbehind still sees the text before it,
	// whereas the length hides everything after the end. No match and a PCRE2 error both come back
	// negative and give null.
	const int res = pcre2_match_32(code, _code_units(p_subject), PCRE2_SIZE(length), PCRE2_SIZE(p_offset), 0, match, mctx);
	if (res < 0) {
		pcre2_match_data_free_32(match);
		pcre2_match_context_free_32(mctx);
		return nullptr;
	}

	// One pair per group plus the whole match, including groups that took no part: "(a)|(b)" on
	// "xb" stores 1-2, -1 to -1 and 1-2. The pairs belong to the match data, so they are copied
	// before it is freed.
	const uint32_t size = pcre2_get_ovector_count_32(match);
	const PCRE2_SIZE *ovector = pcre2_get_ovector_pointer_32(match);
	result->data.resize(size);
	for (uint32_t i = 0; i < size; i++) {
		// The low 32 bits: PCRE2's unset marker reads -1.
		result->data.write[i].start = int(uint32_t(ovector[i * 2]));
		result->data.write[i].end = int(uint32_t(ovector[i * 2 + 1]));
	}

	pcre2_match_data_free_32(match);
	pcre2_match_context_free_32(mctx);
	result->subject = p_subject;
	return result;
}

int RegEx::_sub(const String &p_subject, const String &p_replacement, int p_offset, int p_end, uint32_t p_flags, String &r_output) const {
	// A first guess that fits when the text does not grow. Replacing every "(\d+)" in "a1b22" by
	// "<$1>" starts with room for 6, but needs 10 with the terminator, so the second try runs and
	// leaves olength at 9.
	PCRE2_SIZE olength = PCRE2_SIZE(p_subject.length()) + 1;
	Vector<char32_t> output;
	if (output.resize(int64_t(olength) + 1) != OK) {
		return PCRE2_ERROR_NOMEMORY;
	}

	const int length = _effective_length(p_subject, p_end);
	pcre2_match_context_32 *mctx = pcre2_match_context_create_32(general_ctx);
	pcre2_match_data_32 *match = pcre2_match_data_create_from_pattern_32(code, general_ctx);

	PCRE2_SPTR32 subject = _code_units(p_subject);
	PCRE2_SPTR32 replacement = _code_units(p_replacement);
	int res = pcre2_substitute_32(code, subject, PCRE2_SIZE(length), PCRE2_SIZE(p_offset), p_flags, match, mctx, replacement, PCRE2_SIZE(p_replacement.length()), reinterpret_cast<PCRE2_UCHAR32 *>(output.ptrw()), &olength);

	if (res == PCRE2_ERROR_NOMEMORY) {
		// The capacity now holds the length needed: one more try with room for it.
		if (output.resize(int64_t(olength) + 1) == OK) {
			res = pcre2_substitute_32(code, subject, PCRE2_SIZE(length), PCRE2_SIZE(p_offset), p_flags, match, mctx, replacement, PCRE2_SIZE(p_replacement.length()), reinterpret_cast<PCRE2_UCHAR32 *>(output.ptrw()), &olength);
		}
	}

	pcre2_match_data_free_32(match);
	pcre2_match_context_free_32(mctx);

	if (res >= 0) {
		// PCRE2's output already includes the text before p_offset, so only the part beyond the
		// searched length is appended. With no match res is 0 and the subject comes out unchanged.
		r_output = String(output.ptr(), int(olength)) + p_subject.substr(length);
	}
	return res;
}

String RegEx::sub(const String &p_subject, const String &p_replacement, bool p_all, int p_offset, int p_end) const {
	FAIL_IF_V(!is_valid(), String());
	FAIL_IF_V_MSG(p_offset < 0, String(), "RegEx sub offset must be >= 0");

	// The overflow flag makes PCRE2 report the needed length, which the retry in _sub relies on.
	// The other inserts nothing for a group that took no part, instead of failing.
	uint32_t flags = PCRE2_SUBSTITUTE_OVERFLOW_LENGTH | PCRE2_SUBSTITUTE_UNSET_EMPTY;
	if (p_all) {
		flags |= PCRE2_SUBSTITUTE_GLOBAL;
	}

	String output;
	const int res = _sub(p_subject, p_replacement, p_offset, p_end, flags, output);
	if (res < 0) {
		_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "PCRE2 Error: " + _pcre2_error_message(res));
		// The replacement names a group the pattern lacks. After the report, a second run treats
		// it as unset, hence empty; any other error returns an empty string.
		if (res == PCRE2_ERROR_NOSUBSTRING) {
			flags |= PCRE2_SUBSTITUTE_UNKNOWN_UNSET;
			_sub(p_subject, p_replacement, p_offset, p_end, flags, output);
		}
	}
	return output;
}

int RegEx::get_group_count() const {
	FAIL_IF_V(!is_valid(), 0);
	uint32_t count = 0;
	pcre2_pattern_info_32(code, PCRE2_INFO_CAPTURECOUNT, &count);
	return int(count);
}

RegEx::RegEx() {
	general_ctx = pcre2_general_context_create_32(&_regex_malloc, &_regex_free, nullptr);
}

RegEx::~RegEx() {
	if (code) {
		pcre2_code_free_32(code);
	}
	pcre2_general_context_free_32(general_ctx);
}

#undef PCRE2_CODE_UNIT_WIDTH
