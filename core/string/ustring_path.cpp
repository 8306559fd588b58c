// String as a path, a URL or a name: splitting, joining, simplifying and relating paths purely
// as text ('/' separators, most operations also '\'; roots such as "res://", "C:/", "//" and
// "/"), URL parsing and percent-encoding, and the checks and repairs of file names, node names,
// property names, identifiers and IP address text. Nothing here touches a file system or
// reports an error: a bad input gives false, an empty or unchanged text or an error code.

#include "core/string/ustring.h"

#include "core/math/color.h"
#include "core/string/char_utils.h"
#include "core/templates/local_vector.h"
#include "core/templates/vector.h"

namespace {

_FORCE_INLINE_ bool is_separator(char32_t p_char) {
	return p_char == '/' || p_char == '\\';
}

// Position of the last '/' or '\', or -1.
int last_separator(const String &p_path) {
	// A missing separator gives -1, so the larger result is the later separator and -1 remains
	// only when both are missing. "a/b\c" gives 1 and 3, hence 3.
	const int slash = p_path.rfind_char('/');
	const int backslash = p_path.rfind_char('\\');
	return slash > backslash ? slash : backslash;
}

// True when every character before p_end satisfies p_accept.
template <typename F>
bool all_before(const String &p_text, int p_end, F p_accept) {
	const char32_t *src = p_text.get_data();
	// With p_end at 0 nothing is tested and the answer is true. A caller that needs at least one
	// character before p_end has to check that itself, as `simplify_path` does with scheme_pos >
	// 0.
	for (int i = 0; i < p_end; i++) {
		if (!p_accept(src[i])) {
			return false;
		}
	}
	return true;
}

// Position of the first ":/", else of the first ":\", or -1.
int find_drive_colon(const String &p_path) {
	const int pos = p_path.find(":/");
	// ":\" is looked for only when there is no ":/" at all, so a ":/" wins even when a ":\" stands
	// before it.
	return pos != -1 ? pos : p_path.find(":\\");
}

} // namespace

/*************************************************************************/
/*  URLs                                                                 */
/*************************************************************************/

Error String::parse_url(String &r_scheme, String &r_host, int &r_port, String &r_path, String &r_fragment) const {
	// The outputs are cleared before any check, so after an error they hold only what was parsed
	// up to that point and nothing from an earlier call.
	r_scheme = String();
	r_host = String();
	r_port = 0;
	r_path = String();
	r_fragment = String();

	String base = *this;

	int pos = base.find("://");
	if (pos != -1 && all_before(base, pos, [](char32_t c) { return is_ascii_alphanumeric_char(c) || c == '+' || c == '-' || c == '.'; })) {
		r_scheme = base.substr(0, pos + 3).to_lower();
		base = base.substr(pos + 3);
	}

	// The fragment is cut off before the path is looked for, so a '/' behind the '#' stays in the
	// fragment: "host#a/b" has the fragment "a/b" and an empty path.
	pos = base.find_char('#');
	if (pos != -1) {
		r_fragment = base.substr(pos + 1);
		base = base.substr(0, pos);
	}

	// The path keeps its leading '/' and whatever follows, a query included. It has to go before
	// the search for '@', or the '@' in "host/a@b" would be read as the end of user information.
	pos = base.find_char('/');
	if (pos != -1) {
		r_path = base.substr(pos);
		base = base.substr(0, pos);
	}

	// User information is dropped.
	pos = base.find_char('@');
	if (pos != -1) {
		base = base.substr(pos + 1);
	}

	// Brackets mark a host that contains colons itself. "[::1]:80" gives the host "::1", without
	// brackets, and leaves ":80" for the port code below.
	if (base.begins_with("[")) {
		pos = base.rfind_char(']');
		if (pos == -1) {
			return ERR_INVALID_PARAMETER;
		}
		r_host = base.substr(1, pos - 1);
		base = base.substr(pos + 1);
	} else {
		pos = base.find_char(':');
		// Without brackets a second colon would leave it open where the host ends and the port
		// begins, so "::1" is refused here while "[::1]" is accepted.
		if (pos != -1 && base.find_char(':', pos + 1) != -1) {
			return ERR_INVALID_PARAMETER;
		}
		if (pos == -1) {
			r_host = base;
			base = String();
		} else {
			r_host = base.substr(0, pos);
			// The colon stays in base, so this branch and the bracket branch both hand over the
			// same ":port" form.
			base = base.substr(pos);
		}
	}

	if (r_host.is_empty()) {
		return ERR_INVALID_PARAMETER;
	}
	r_host = r_host.to_lower();

	// Without a colon the port stays 0 and the result is still OK, so a caller reads 0 as "no port
	// given".
	if (base.begins_with(":")) {
		base = base.substr(1);
		if (!base.is_valid_int()) {
			return ERR_INVALID_PARAMETER;
		}
		// Clamped: a port of many digits must neither print an overflow report nor wrap into
		// the valid range.
		const int64_t port = String::to_int(base.get_data(), base.length(), true);
		// The port is stored before the range check, so a refused 70000 is still seen in r_port
		// next to the error code.
		r_port = port > INT32_MAX ? INT32_MAX : (port < INT32_MIN ? INT32_MIN : int(port));
		if (port < 1 || port > 65535) {
			return ERR_INVALID_PARAMETER;
		}
	}
	return OK;
}

// Upper case on purpose for the round trip: `_uri_hex_value` accepts no lower-case digits.
static constexpr char uri_hex_digits[] = "0123456789ABCDEF";

// Judges one UTF-8 byte, not one character. The bytes of a character outside ASCII all fail the
// test, so each of them gets its own escape.
static _FORCE_INLINE_ bool _is_uri_unreserved(uint8_t p_byte) {
	return is_ascii_alphanumeric_char(p_byte) || p_byte == '-' || p_byte == '.' || p_byte == '_' || p_byte == '~';
}

// Works in two passes over the UTF-8 bytes: the first measures, the second fills a buffer of
// exactly that size. "a b" measures 1 + 3 + 1 = 5 and becomes "a%20b". Both passes must use the
// same test, or the fill would not match the allocation.
String String::uri_encode() const {
	const CharString bytes = utf8();
	const uint8_t *src = reinterpret_cast<const uint8_t *>(bytes.get_data());
	const int len = bytes.length();
	int64_t out_len = 0;
	for (int i = 0; i < len; i++) {
		out_len += _is_uri_unreserved(src[i]) ? 1 : 3;
	}
	// Equal lengths mean that no byte needed an escape, so the text is returned as it is. An empty
	// text also ends here.
	if (out_len == len) {
		return *this;
	}
	String result;
	if (result.resize_uninitialized(out_len + 1) != OK) {
		return String();
	}
	char32_t *dst = result.ptrw();
	for (int i = 0; i < len; i++) {
		if (_is_uri_unreserved(src[i])) {
			*dst++ = src[i];
		} else {
			*dst++ = '%';
			*dst++ = char32_t(uri_hex_digits[src[i] >> 4]);
			*dst++ = char32_t(uri_hex_digits[src[i] & 0xf]);
		}
	}
	*dst = 0;
	return result;
}

// The value of a percent-escape digit: '0' to '9' or 'A' to 'F' (lower case is not decoded);
// -1 for any other byte.
static _FORCE_INLINE_ int _uri_hex_value(uint8_t p_byte) {
	if (is_digit(p_byte)) {
		return p_byte - '0';
	}
	if (p_byte >= 'A' && p_byte <= 'F') {
		return p_byte - 'A' + 10;
	}
	return -1;
}

// Collects raw bytes first and decodes them as UTF-8 only at the end, because one character may be
// spread over several escapes: "%C3%A9" must become the bytes C3 A9 before they can be read as a
// single character.
static String _uri_decode(const String &p_text, bool p_plus_is_space) {
	const CharString bytes = p_text.utf8();
	const uint8_t *src = reinterpret_cast<const uint8_t *>(bytes.get_data());
	const int len = bytes.length();
	LocalVector<char> decoded;
	decoded.reserve(uint32_t(len));
	for (int i = 0; i < len; i++) {
		const uint8_t c = src[i];
		// Both digits must lie inside the text. A '%' with fewer than two bytes behind it, or with
		// something other than two accepted digits, is kept literally.
		if (c == '%' && i + 2 < len) {
			const int high = _uri_hex_value(src[i + 1]);
			const int low = _uri_hex_value(src[i + 2]);
			if (high >= 0 && low >= 0) {
				decoded.push_back(char(high * 16 + low));
				// Together with the loop's own step this skips the three bytes of the escape.
				i += 2;
				continue;
			}
		}
		// Escapes were handled above, so "%2B" yields a real '+' even when a bare '+' means a
		// space.
		if (c == '+' && p_plus_is_space) {
			decoded.push_back(' ');
		} else {
			decoded.push_back(char(c));
		}
	}
	String result;
	if (!decoded.is_empty()) {
		result.append_utf8(decoded.ptr(), int(decoded.size()));
	}
	return result;
}

String String::uri_decode() const {
	return _uri_decode(*this, true);
}

// Keeps '+' as it is, since it is an ordinary character in a file name: "a+b" stays "a+b", where
// `uri_decode` gives "a b".
String String::uri_file_decode() const {
	return _uri_decode(*this, false);
}

/*************************************************************************/
/*  Path simplification and parts                                        */
/*************************************************************************/

bool String::is_network_share_path() const {
	// Both separators must be of the same kind; a '/' followed by a '\' does not count.
	return begins_with("//") || begins_with("\\\\");
}

String String::simplify_path() const {
	String s = *this;
	String drive;

	const int scheme_pos = s.find("://");
	if (scheme_pos > 0 && all_before(s, scheme_pos, [](char32_t c) { return is_ascii_alphanumeric_char(c); })) {
		drive = s.substr(0, scheme_pos + 3);
		s = s.substr(scheme_pos + 3);
	} else if (is_network_share_path()) {
		// The two leading separators are kept as written. Only the text after them has its '\'
		// turned into '/'.
		drive = s.substr(0, 2);
		s = s.substr(2);
	} else if (!s.is_empty() && is_separator(s[0])) {
		drive = s.substr(0, 1);
		s = s.substr(1);
	} else {
		const int pos = find_drive_colon(s);
		// The colon must come before the first '/'. In "a/b:/c" it is at 3 and the first '/' at 1,
		// so no drive is split off.
		if (pos != -1 && pos < s.find_char('/')) {
			drive = s.substr(0, pos + 2);
			s = s.substr(pos + 2);
		}
	}

	s = s.replace_char('\\', '/');
	while (true) {
		// One pass replaces non-overlapping pairs and so only about halves a run: "a////b" becomes
		// "a//b", then "a/b". The loop ends with the pass that changes nothing.
		const String compact = s.replace("//", "/");
		if (compact == s) {
			break;
		}
		s = compact;
	}

	// The kept components behave as a stack: a ".." takes back the component before it,
	// unless there is none or that one is itself a "..".
	const Vector<String> components = s.split("/", false);
	Vector<String> kept;
	for (const String &component : components) {
		if (component == ".") {
			continue;
		}
		// A ".." with nothing to take back is kept, so ".." can remain only at the front:
		// "a/../../b" drops "a" with the first ".." and ends as "../b".
		if (component == ".." && !kept.is_empty() && kept[kept.size() - 1] != "..") {
			kept.remove_at(kept.size() - 1);
			continue;
		}
		kept.push_back(component);
	}
	// Joining adds no trailing separator, so "a/b/" comes back as "a/b".
	return drive + String("/").join(kept);
}

String String::get_base_dir() const {
	int end = 0;

	const int scheme_pos = find("://");
	if (scheme_pos != -1) {
		end = scheme_pos + 3;
	} else {
		const int pos = find_drive_colon(*this);
		if (pos != -1) {
			end = pos + 2;
		}
	}

	// The root of a share covers server and share name. In "//srv/share/x" the searches stop at 5
	// and 11, so end is 12 and the base directory is "//srv/share/".
	if (end == 0 && is_network_share_path()) {
		int basepos = find_char('/', 2);
		if (basepos == -1) {
			basepos = find_char('\\', 2);
		}
		int servpos = find_char('/', basepos + 1);
		if (servpos == -1) {
			servpos = find_char('\\', basepos + 1);
		}
		if (servpos != -1) {
			end = servpos + 1;
		}
	}

	if (end == 0 && begins_with("/")) {
		end = 1;
	}

	const String base = substr(0, end);
	const String rs = substr(end);
	const int sep = last_separator(rs);
	// A file directly under the root returns the root with its trailing separator; deeper
	// directories are returned without one.
	if (sep == -1) {
		return base;
	}
	return base + rs.substr(0, sep);
}

String String::get_file() const {
	const int sep = last_separator(*this);
	if (sep == -1) {
		return *this;
	}
	return substr(sep + 1);
}

String String::get_extension() const {
	const int pos = rfind_char('.');
	// A dot before the last separator belongs to a directory: in "a.b/c" the dot is at 1 and the
	// separator at 3, so there is no extension.
	if (pos < 0 || pos < last_separator(*this)) {
		return String();
	}
	return substr(pos + 1);
}

String String::get_basename() const {
	const int pos = rfind_char('.');
	// The same test as in `get_extension`. The two must agree, so that base name, dot and
	// extension together give the path back: "a.tar.gz" splits into "a.tar" and "gz".
	if (pos < 0 || pos < last_separator(*this)) {
		return *this;
	}
	return substr(0, pos);
}

String String::path_join(const String &p_file) const {
	// Also protects the access to the last character below, which needs a length of at least 1.
	if (is_empty()) {
		return p_file;
	}
	if (get_data()[length() - 1] == '/' || p_file.begins_with("/")) {
		return *this + p_file;
	}
	return *this + "/" + p_file;
}

/*************************************************************************/
/*  Relative paths and classification                                    */
/*************************************************************************/

// The components between the leading and the trailing '/'. A root alone has none: read as
// one empty component it would count as a level, and every path from or to the root would
// climb one level too many ('res://' to 'res://a' would give '../a/').
static Vector<String> _inner_components(const String &p_dir) {
	if (p_dir.length() <= 2) {
		return Vector<String>();
	}
	// Takes away one character at each end, so the caller must pass a text that both starts and
	// ends with '/': "/a/b/" gives "a" and "b".
	return p_dir.substr(1, p_dir.length() - 2).split("/");
}

String String::path_to(const String &p_path) const {
	String src = replace_char('\\', '/');
	String dst = p_path.replace_char('\\', '/');
	if (!src.ends_with("/")) {
		src += "/";
	}
	if (!dst.ends_with("/")) {
		dst += "/";
	}

	if (src.begins_with("res://") && dst.begins_with("res://")) {
		src = src.replace("res://", "/");
		dst = dst.replace("res://", "/");
	} else if (src.begins_with("user://") && dst.begins_with("user://")) {
		src = src.replace("user://", "/");
		dst = dst.replace("user://", "/");
	} else if (src.begins_with("/") && dst.begins_with("/")) {
		// Both rooted at '/'.
	} else {
		// The first slice is the drive or the first directory name. "C:/a/" and "C:/b/" share
		// "C:", while "C:/a/" and "/b/" differ because the slice before a leading '/' is empty.
		const String src_begin = src.get_slicec('/', 0);
		const String dst_begin = dst.get_slicec('/', 0);
		if (src_begin != dst_begin) {
			return p_path; // Different roots: no relative path.
		}
		// Leaves the '/' after the removed part in place, as `_inner_components` expects one at
		// the front.
		src = src.substr(src_begin.length());
		dst = dst.substr(dst_begin.length());
	}

	const Vector<String> src_dirs = _inner_components(src);
	const Vector<String> dst_dirs = _inner_components(dst);

	int64_t common = 0;
	while (common < src_dirs.size() && common < dst_dirs.size() && src_dirs[common] == dst_dirs[common]) {
		common++;
	}

	String dir;
	for (int64_t i = common; i < src_dirs.size(); i++) {
		dir += "../";
	}
	for (int64_t i = common; i < dst_dirs.size(); i++) {
		dir += dst_dirs[i] + "/";
	}
	// Equal directories leave nothing to climb or enter. "./" still names a directory, to which a
	// file name can be appended.
	if (dir.is_empty()) {
		dir = "./";
	}
	return dir;
}

String String::path_to_file(const String &p_path) const {
	const String src = replace_char('\\', '/');
	const String dst = p_path.get_base_dir().replace_char('\\', '/');
	const String rel = src.path_to(dst);
	// `path_to` signals different roots by returning its argument, so equality with dst is what
	// tells the two cases apart.
	if (rel == dst) {
		return p_path; // The roots did not match.
	}
	return rel + p_path.get_file();
}

bool String::is_absolute_path() const {
	const int len = length();
	if (len == 0) {
		return false;
	}
	if (is_separator(get_data()[0])) {
		return true;
	}
	return len > 1 && find_drive_colon(*this) != -1;
}

bool String::is_relative_path() const {
	return !is_absolute_path();
}

bool String::is_resource_file() const {
	return begins_with("res://") && find("::") == -1;
}

/*************************************************************************/
/*  File names                                                           */
/*************************************************************************/

static constexpr const char *invalid_filename_chars[] = { ":", "/", "\\", "?", "*", "\"", "|", "%", "<", ">" };

bool String::is_valid_filename() const {
	const String stripped = strip_edges();
	// Blanks at either end make the name invalid, and so does a name with nothing but blanks.
	if (*this != stripped || stripped.is_empty()) {
		return false;
	}
	for (const char *c : invalid_filename_chars) {
		if (contains(c)) {
			return false;
		}
	}
	return true;
}

// Each forbidden character becomes one '_', so "a:b?" gives "a_b_". A text of blanks only ends up
// empty, which `is_valid_filename` does not accept; callers have to handle that case.
String String::validate_filename() const {
	String name = strip_edges();
	for (const char *c : invalid_filename_chars) {
		name = name.replace(c, "_");
	}
	return name;
}

/*************************************************************************/
/*  Network addresses and colours                                        */
/*************************************************************************/

// An IPv6 group that reads as a hexadecimal number: true when its value lies in 0..0xffff.
// Computed without `hex_to_int`, which would print a report for long or '+'-signed groups.
static bool _ipv6_group_fits(const String &p_group) {
	const char32_t *c = p_group.get_data();
	bool negative = false;
	if (*c == '+') {
		return false; // Not a number `hex_to_int` reads: refused instead of taken as 0.
	}
	if (*c == '-') {
		negative = true;
		c++;
	}
	uint32_t value = 0;
	for (; *c; c++) {
		// Relies on the caller having checked that only hexadecimal digits follow the sign.
		// Setting bit 0x20 turns 'A' to 'F' into lower case, so one subtraction serves both cases.
		value = value * 16 + uint32_t(is_digit(*c) ? *c - '0' : (*c | 0x20) - 'a' + 10);
		// Checked after every digit, so value is at most 0xffff before the next multiplication and
		// cannot wrap, however long the group is. Leading zeros do no harm.
		if (value > 0xffff) {
			return false;
		}
	}
	// After a minus sign only zero is in range: "-0" passes and "-1" does not.
	return !negative || value == 0;
}

bool String::is_valid_ip_address() const {
	if (find_char(':') != -1) {
		const Vector<String> groups = split(":");
		for (const String &group : groups) {
			// A "::" splits into empty groups, so these are accepted: "::1" gives two empty groups
			// and "1".
			if (group.is_empty()) {
				continue;
			}
			if (group.is_valid_hex_number(false)) {
				if (!_ipv6_group_fits(group)) {
					return false;
				}
			} else if (!group.is_valid_ip_address()) {
				return false;
			}
		}
		return true;
	}

	const Vector<String> parts = split(".");
	if (parts.size() != 4) {
		return false;
	}
	for (const String &part : parts) {
		if (!part.is_valid_int()) {
			return false;
		}
		// Converted with clamping, as for the port in `parse_url`, so a part of many digits stays
		// large and cannot wrap into 0..255.
		const int64_t value = String::to_int(part.get_data(), part.length(), true);
		if (value < 0 || value > 255) {
			return false;
		}
	}
	return true;
}

bool String::is_valid_html_color() const {
	return Color::html_is_valid(*this);
}

/*************************************************************************/
/*  Names and identifiers                                                */
/*************************************************************************/

static _FORCE_INLINE_ bool _is_invalid_node_name_char(char32_t p_char) {
	return p_char == '.' || p_char == ':' || p_char == '@' || p_char == '/' || p_char == '"' || p_char == '%';
}

String String::validate_node_name() const {
	const int len = length();
	const char32_t *src = get_data();
	int first = 0;
	while (first < len && !_is_invalid_node_name_char(src[first])) {
		first++;
	}
	// Nothing to change: the text is returned without asking for a writable buffer.
	if (first == len) {
		return *this;
	}
	String name = *this;
	char32_t *dst = name.ptrw();
	for (int i = first; i < len; i++) {
		if (_is_invalid_node_name_char(dst[i])) {
			dst[i] = '_';
		}
	}
	return name;
}

String String::property_name_encode() const {
	for (const char32_t c : *this) {
		// Blanks, control characters and everything outside printable ASCII need quotes, as do the
		// listed punctuation marks. A space is 32 and so below 33: my key is returned as "my key",
		// quotes included.
		if (c == '"' || c == ';' || c == '=' || c == '[' || c == ']' || c < 33 || c > 126) {
			return "\"" + c_escape_multiline() + "\"";
		}
	}
	return *this;
}

bool String::is_valid_ascii_identifier() const {
	const int len = length();
	if (len == 0 || is_digit(get_data()[0])) {
		return false;
	}
	for (const char32_t c : *this) {
		if (!is_ascii_identifier_char(c)) {
			return false;
		}
	}
	return true;
}

bool String::is_valid_unicode_identifier() const {
	const int len = length();
	if (len == 0 || !is_unicode_identifier_start(get_data()[0])) {
		return false;
	}
	const char32_t *src = get_data();
	// Starts at 1 because the first character was held to the stricter start rule; a digit, for
	// example, may continue an identifier but not begin one.
	for (int i = 1; i < len; i++) {
		if (!is_unicode_identifier_continue(src[i])) {
			return false;
		}
	}
	return true;
}

String String::validate_unicode_identifier() const {
	if (is_empty()) {
		return "_";
	}
	// A bad first character is kept behind a '_' where possible: "1a" becomes "_1a". In "-a" the
	// '-' cannot continue an identifier either, so the loop below turns "_-a" into "__a".
	String result = is_unicode_identifier_start(get_data()[0]) ? *this : "_" + *this;
	char32_t *dst = result.ptrw();
	const int len = result.length();
	for (int i = 0; i < len; i++) {
		if (!is_unicode_identifier_continue(dst[i])) {
			dst[i] = '_';
		}
	}
	return result;
}
