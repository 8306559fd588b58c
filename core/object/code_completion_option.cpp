// ScriptLanguage::CodeCompletionOption: the ranking of a completion candidate against the text
// typed so far, cached until the candidate's match segments change.

#include "core/errors/error_macros.h"
#include "core/object/script_language.h"

namespace {

// Supplies the starting value for the constructor and for clear_characteristics, so both give an
// array typed to integers.
Array completion_int_array() {
	Array array;
	array.set_typed(Variant::INT, StringName(), Variant());
	return array;
}

// Compares the segments one by one, not the characters they cover: (0,2) differs from (0,1),(1,1).
bool completion_segments_equal(const Vector<Pair<int, int>> &p_a, const Vector<Pair<int, int>> &p_b) {
	if (p_a.size() != p_b.size()) {
		return false;
	}
	for (int64_t i = 0; i < p_a.size(); i++) {
		if (p_a[i].first != p_b[i].first || p_a[i].second != p_b[i].second) {
			return false;
		}
	}
	return true;
}

// Positions where a matched character of the display differs from the base, the base walked
// once across all segments. The code editor's matcher keeps segments inside the display and
// no longer in total than the base; positions past either end are not counted.
int64_t completion_case_mismatches(const String &p_display, const Vector<Pair<int, int>> &p_matches, const String &p_base) {
	// For display "Node2D", base "nd" and segments (0,1),(2,1), 'N' is compared with 'n' and 'd'
	// with 'd', which gives 1.
	int64_t mismatches = 0;
	int64_t base_index = 0;
	for (const Pair<int, int> &segment : p_matches) {
		for (int offset = 0; offset < segment.second; offset++, base_index++) {
			const int64_t display_index = int64_t(segment.first) + offset;
			// The continue still advances base_index, so later segments stay lined up with the
			// base.
			if (base_index >= p_base.length() || display_index < 0 || display_index >= p_display.length()) {
				continue;
			}
			if (p_display[display_index] != p_base[base_index]) {
				mismatches++;
			}
		}
	}
	return mismatches;
}

} // namespace

// No real segment starts at -1, so the first request always computes. With an empty list here, an
// option without matches would look cached and return an empty array.
ScriptLanguage::CodeCompletionOption::CodeCompletionOption() :
		characteristics_matches({ Pair<int, int>(-1, -1) }), characteristics(completion_int_array()) {
}

ScriptLanguage::CodeCompletionOption::CodeCompletionOption(const String &p_text, CodeCompletionKind p_kind, int p_location) :
		CodeCompletionOption() {
	display = p_text;
	insert_text = p_text;
	kind = p_kind;
	location = p_location;
}

Array ScriptLanguage::CodeCompletionOption::get_option_characteristics(const String &p_base) {
	if (completion_segments_equal(characteristics_matches, matches)) {
		return characteristics;
	}
	characteristics.clear();
	characteristics_matches = matches;
	// With nothing typed there is no match to judge, so location alone ranks the option.
	if (p_base.is_empty()) {
		characteristics.push_back(location);
		return characteristics;
	}
	// A smaller value ranks earlier in each entry, and earlier entries weigh more. Segments
	// (0,1),(2,1) with one case mismatch and location 5 give 2, 0, 1, 5, 0.
	characteristics.push_back(int64_t(matches.size()));
	characteristics.push_back(!matches.is_empty() && matches[0].first == 0 ? 0 : 1);
	characteristics.push_back(completion_case_mismatches(display, matches, p_base));
	characteristics.push_back(location);
	characteristics.push_back(matches.is_empty() ? 0 : matches[0].first);
	return characteristics;
}

void ScriptLanguage::CodeCompletionOption::clear_characteristics() {
	characteristics = completion_int_array();
}

// Being const, this can only warn about stale values and still returns them. Call
// get_option_characteristics on each option after its matches change and before sorting.
Array ScriptLanguage::CodeCompletionOption::get_option_cached_characteristics() const {
	if (!completion_segments_equal(characteristics_matches, matches)) {
		PRINT_WARNING("Characteristics are not up to date.");
	}
	return characteristics;
}

bool ScriptLanguage::CodeCompletionOption::operator<(const CodeCompletionOption &p_other) const {
	const Array ours = get_option_cached_characteristics();
	const Array theirs = p_other.get_option_cached_characteristics();
	if (ours != theirs) {
		return ours < theirs;
	}
	// Breaks ties between equal characteristics: the earlier start wins, then the longer segment,
	// so (0,3) sorts before (0,2).
	for (int64_t i = 0; i < matches.size() && i < p_other.matches.size(); i++) {
		if (matches[i].first != p_other.matches[i].first) {
			return matches[i].first < p_other.matches[i].first;
		}
		if (matches[i].second != p_other.matches[i].second) {
			return matches[i].second > p_other.matches[i].second;
		}
	}
	// Natural order without regard to case puts "item2" before "item10".
	return display.naturalnocasecmp_to(p_other.display) < 0;
}
