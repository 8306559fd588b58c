#include "core/io/json.h"

#include "core/string/string_name.h"
#include "core/templates/hash_set.h"
#include "core/templates/local_vector.h"
#include "core/variant/dictionary.h"
#include "core/variant/variant.h"

#include <cmath>

// Containers re-entered in one call beyond this count are written as "...": a tower of arrays
// each holding the next one twice would otherwise be written with 2^depth leaves.
static constexpr uint32_t REPEATED_CONTAINER_LIMIT = 1 << 18;

struct JSON::StringifyState {
	// The containers on the path from the top value to the one being written.
	HashSet<const void *> visited;
	// Every container entered so far in this call, and how often one was entered again.
	HashSet<const void *> entered;
	uint32_t repeats = 0;
	bool repeats_reported = false;
};

String JSON::stringify(const Variant &p_var, const String &p_indent, bool p_sort_keys, bool p_full_precision) {
	String result;
	StringifyState state;
	_stringify(result, p_var, p_indent, 0, p_sort_keys, state, p_full_precision);
	return result;
}

namespace {

String _json_float_text(double p_value, bool p_full_precision) {
	if (p_value == 0.0) {
		return "0.0";
	}
	if (!std::isfinite(p_value)) {
		return String::num(p_value); // "nan", "inf" or "-inf".
	}
	const int magnitude = int(std::floor(std::log10(std::fabs(p_value))));
	const int decimals = MAX(1, (p_full_precision ? 17 : 14) - magnitude);
	return String::num(p_value, MIN(decimals, 32));
}

void _append_json_quoted(String &r_result, const String &p_text) {
	r_result += "\"";
	r_result += p_text.json_escape();
	r_result += "\"";
}

void _append_indent(String &r_result, const String &p_indent, int p_level) {
	for (int i = 0; i < p_level; i++) {
		r_result += p_indent;
	}
}

// The elements of a packed array of numbers or strings, written as a JSON array.
template <typename T>
Array _packed_to_array(const Vector<T> &p_packed) {
	Array array;
	array.resize(int(p_packed.size()));
	for (int64_t i = 0; i < p_packed.size(); i++) {
		array[int(i)] = p_packed[i];
	}
	return array;
}

struct DictionaryMember {
	Variant key;
	Variant value;
};

struct DictionaryMemberOrder {
	_FORCE_INLINE_ bool operator()(const DictionaryMember &p_lhs, const DictionaryMember &p_rhs) const {
		return StringLikeVariantOrder::compare(p_lhs.key, p_rhs.key);
	}
};

} // namespace

void JSON::_stringify(String &r_result, const Variant &p_var, const String &p_indent, int p_cur_indent, bool p_sort_keys, StringifyState &r_state, bool p_full_precision) {
	if (p_cur_indent > MAX_DEPTH) {
		r_result += "...";
		FAIL_ALWAYS_MSG("JSON structure is too deep. Bailing.");
	}

	const char *colon = p_indent.is_empty() ? ":" : ": ";
	const char *end_statement = p_indent.is_empty() ? "" : "\n";

	switch (p_var.get_type()) {
		case Variant::NIL:
			r_result += "null";
			return;
		case Variant::BOOL:
			r_result += bool(p_var) ? "true" : "false";
			return;
		case Variant::INT:
			r_result += itos(int64_t(p_var));
			return;
		case Variant::FLOAT:
			r_result += _json_float_text(double(p_var), p_full_precision);
			return;
		case Variant::PACKED_INT32_ARRAY:
			_stringify(r_result, _packed_to_array(PackedInt32Array(p_var)), p_indent, p_cur_indent, p_sort_keys, r_state, p_full_precision);
			return;
		case Variant::PACKED_INT64_ARRAY:
			_stringify(r_result, _packed_to_array(PackedInt64Array(p_var)), p_indent, p_cur_indent, p_sort_keys, r_state, p_full_precision);
			return;
		case Variant::PACKED_FLOAT32_ARRAY:
			_stringify(r_result, _packed_to_array(PackedFloat32Array(p_var)), p_indent, p_cur_indent, p_sort_keys, r_state, p_full_precision);
			return;
		case Variant::PACKED_FLOAT64_ARRAY:
			_stringify(r_result, _packed_to_array(PackedFloat64Array(p_var)), p_indent, p_cur_indent, p_sort_keys, r_state, p_full_precision);
			return;
		case Variant::PACKED_STRING_ARRAY:
			_stringify(r_result, _packed_to_array(PackedStringArray(p_var)), p_indent, p_cur_indent, p_sort_keys, r_state, p_full_precision);
			return;
		case Variant::ARRAY:
		case Variant::DICTIONARY:
			break;
		default:
			_append_json_quoted(r_result, String(p_var));
			return;
	}

	const bool is_array = p_var.get_type() == Variant::ARRAY;
	const void *identity = reinterpret_cast<const void *>(is_array ? p_var.operator Array().id() : p_var.operator Dictionary().id());
	if (r_state.visited.has(identity)) {
		r_result += is_array ? "\"[...]\"" : "\"{...}\"";
		FAIL_ALWAYS_MSG("Converting circular structure to JSON.");
	}
	if (r_state.entered.has(identity)) {
		if (++r_state.repeats > REPEATED_CONTAINER_LIMIT) {
			r_result += "...";
			if (!r_state.repeats_reported) {
				r_state.repeats_reported = true;
				FAIL_ALWAYS_MSG("JSON structure repeats too many containers. Bailing.");
			}
			return;
		}
	} else {
		r_state.entered.insert(identity);
	}

	if (is_array) {
		const Array array = p_var;
		if (array.is_empty()) {
			r_result += "[]";
			return;
		}
		r_result += "[";
		r_result += end_statement;
		r_state.visited.insert(identity);
		for (int i = 0; i < array.size(); i++) {
			if (i > 0) {
				r_result += ",";
				r_result += end_statement;
			}
			_append_indent(r_result, p_indent, p_cur_indent + 1);
			const Variant element = array[i]; // A copy: the array may change while it is written.
			_stringify(r_result, element, p_indent, p_cur_indent + 1, p_sort_keys, r_state, p_full_precision);
		}
		r_result += end_statement;
		_append_indent(r_result, p_indent, p_cur_indent);
		r_result += "]";
		r_state.visited.erase(identity);
		return;
	}

	const Dictionary dictionary = p_var;
	// Members are copied out first: writing a value must not disturb the walk over the keys.
	LocalVector<DictionaryMember> members;
	members.reserve(uint32_t(dictionary.size()));
	for (const Dictionary::VariantMap::Element &element : dictionary) {
		members.push_back({ element.key, element.value });
	}
	if (p_sort_keys) {
		members.sort_custom<DictionaryMemberOrder>();
	}

	r_result += "{";
	r_result += end_statement;
	r_state.visited.insert(identity);
	for (uint32_t i = 0; i < members.size(); i++) {
		if (i > 0) {
			r_result += ",";
			r_result += end_statement;
		}
		_append_indent(r_result, p_indent, p_cur_indent + 1);
		_stringify(r_result, String(members[i].key), p_indent, p_cur_indent + 1, p_sort_keys, r_state, p_full_precision);
		r_result += colon;
		_stringify(r_result, members[i].value, p_indent, p_cur_indent + 1, p_sort_keys, r_state, p_full_precision);
	}
	r_result += end_statement;
	_append_indent(r_result, p_indent, p_cur_indent);
	r_result += "}";
	r_state.visited.erase(identity);
}
