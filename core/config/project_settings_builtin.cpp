// The core's built-in settings, declared in this order by the settings object's constructor
// (their position is their built-in order), and the settings of the built-in input actions.

#include "core/config/project_settings.h"

#include "core/io/compression.h"
#include "core/math/vector2i.h"
#include "core/variant/dictionary.h"

namespace {

// Fills a new settings store with the engine's own settings, so that each has a default, flags and
// a place in the listing before any project file is read. Two small wrappers turn a table-like
// line (key, default, hint, flag bits) into a `_GLOBAL_DEF` call, and `_declare_builtins` is a
// long run of such lines. Part of the way through it calls `_add_builtin_input_map`, which turns
// the input map's actions into "input/" settings. Position matters: each declaration takes the
// next built-in order, so moving a line changes where its setting is listed.
enum BuiltinFlag : uint32_t {
	// Each flag has a bit of its own, so one argument can carry several of them joined with |. A
	// further flag would need the next free bit, 8.
	BUILTIN_RESTART = 1,
	BUILTIN_BASIC = 2,
	BUILTIN_INTERNAL = 4,
};

void builtin_def(const char *p_key, const Variant &p_default, uint32_t p_flags = 0) {
	// Each mask becomes a bool, where any nonzero result counts as true: with BUILTIN_INTERNAL the
	// last test gives 4, which passes true. The literal false is `p_ignore_value_in_docs`, which
	// these wrappers do not offer. The current value that `_GLOBAL_DEF` answers is dropped.
	_GLOBAL_DEF(String(p_key), p_default, p_flags & BUILTIN_RESTART, false, p_flags & BUILTIN_BASIC, p_flags & BUILTIN_INTERNAL);
}

// Works as `builtin_def` does, but goes through the PropertyInfo overload so that the hint is
// recorded too. The type is stated by the caller, not taken from the default, so a new line must
// name it itself.
void builtin_def_hint(Variant::Type p_type, const char *p_key, const Variant &p_default, PropertyHint p_hint, const char *p_hint_string, uint32_t p_flags = 0) {
	_GLOBAL_DEF(PropertyInfo(p_type, String(p_key), p_hint, String(p_hint_string)), p_default, p_flags & BUILTIN_RESTART, false, p_flags & BUILTIN_BASIC, p_flags & BUILTIN_INTERNAL);
}

// Shared by the base setting and its ".web" override, so the same number means the same choice in
// both: 0 is Stream, 1 is Sample.
constexpr const char *BUILTIN_PLAYBACK_TYPES = "Stream,Sample";

} // namespace

// Runs inside the constructor, once the object has become the singleton. That order is needed
// because `_GLOBAL_DEF` is a free function that is handed no store, while the direct writes to
// `custom_property_info` below go to this object; both must be the same one.
void ProjectSettings::_declare_builtins() {
	const uint32_t R = BUILTIN_RESTART;
	const uint32_t B = BUILTIN_BASIC;
	const uint32_t I = BUILTIN_INTERNAL;

	// Application and accessibility.
	builtin_def("application/config/name", "", B);
	builtin_def_hint(Variant::DICTIONARY, "application/config/name_localized", Dictionary(), PROPERTY_HINT_LOCALIZABLE_STRING, "", B);
	builtin_def_hint(Variant::STRING, "application/config/description", "", PROPERTY_HINT_MULTILINE_TEXT, "", B);
	builtin_def("application/config/version", "", B);
	builtin_def_hint(Variant::STRING, "application/config/tags", PackedStringArray(), PROPERTY_HINT_NONE, "", I);
	builtin_def_hint(Variant::STRING, "application/run/main_scene", "", PROPERTY_HINT_FILE, "*.tscn,*.scn,*.res", B);
	builtin_def("application/run/disable_stdout", false);
	builtin_def("application/run/disable_stderr", false);
	builtin_def("application/run/print_header", true);
	builtin_def("application/run/enable_alt_space_menu", false);
	builtin_def("application/config/use_hidden_project_data_directory", true, R);
	builtin_def("application/config/use_custom_user_dir", false);
	builtin_def("application/config/custom_user_dir_name", "");
	builtin_def("application/config/project_settings_override", "");
	builtin_def("application/run/main_loop_type", "SceneTree");
	builtin_def("application/config/auto_accept_quit", true);
	builtin_def("application/config/quit_on_go_back", true);
	builtin_def_hint(Variant::INT, "accessibility/general/accessibility_support", 0, PROPERTY_HINT_ENUM, "Auto (When Screen Reader is Running),Always Active,Disabled", B);
	builtin_def_hint(Variant::INT, "accessibility/general/updates_per_second", 60, PROPERTY_HINT_RANGE, "1,100,1", B);

	// Window size and placement.
	builtin_def_hint(Variant::INT, "display/window/size/viewport_width", 1152, PROPERTY_HINT_RANGE, "1,7680,1,or_greater", B);
	// A range hint reads minimum, maximum, step. With "or_greater" the maximum bounds the slider
	// and not the value, so a height above 4320 can still be entered.
	builtin_def_hint(Variant::INT, "display/window/size/viewport_height", 648, PROPERTY_HINT_RANGE, "1,4320,1,or_greater", B);
	builtin_def_hint(Variant::INT, "display/window/size/mode", 0, PROPERTY_HINT_ENUM, "Windowed,Minimized,Maximized,Fullscreen,Exclusive Fullscreen", B);
	// A name followed by ":n" stores that n; without it, names count up from 0 as in the mode
	// setting above. The numbers are written out here because 2 is skipped: Center of Other Screen
	// is 3, not 2. The default 1 is Center of Primary Screen.
	builtin_def_hint(Variant::INT, "display/window/size/initial_position_type", 1, PROPERTY_HINT_ENUM, "Absolute:0,Center of Primary Screen:1,Center of Other Screen:3,Center of Screen With Mouse Pointer:4,Center of Screen With Keyboard Focus:5", B);
	builtin_def("display/window/size/initial_position", Vector2i(), B);
	builtin_def_hint(Variant::INT, "display/window/size/initial_screen", 0, PROPERTY_HINT_RANGE, "0,64,1,or_greater", B);
	builtin_def("display/window/size/resizable", true, B);
	builtin_def("display/window/size/borderless", false, B);
	builtin_def("display/window/size/always_on_top", false);
	builtin_def("display/window/size/transparent", false);
	builtin_def("display/window/size/extend_to_title", false);
	builtin_def("display/window/size/no_focus", false);
	builtin_def("display/window/size/sharp_corners", false);
	builtin_def("display/window/size/minimize_disabled", false);
	builtin_def("display/window/size/maximize_disabled", false);
	// Zero is in range here and is the default, unlike `viewport_width`, whose range starts at 1.
	builtin_def_hint(Variant::INT, "display/window/size/window_width_override", 0, PROPERTY_HINT_RANGE, "0,7680,1,or_greater");
	builtin_def_hint(Variant::INT, "display/window/size/window_height_override", 0, PROPERTY_HINT_RANGE, "0,4320,1,or_greater");
	builtin_def("display/window/energy_saving/keep_screen_on", true);

	// Animation and audio.
	builtin_def("animation/warnings/check_invalid_track_paths", true);
	builtin_def("animation/warnings/check_angle_interpolation_type_conflicting", true);
	builtin_def_hint(Variant::STRING, "audio/buses/default_bus_layout", "res://default_bus_layout.tres", PROPERTY_HINT_FILE, "*.tres", B);
	builtin_def_hint(Variant::INT, "audio/general/default_playback_type", 0, PROPERTY_HINT_ENUM, BUILTIN_PLAYBACK_TYPES);
	// A setting of its own, with its own default and order, that replaces the base value while the
	// "web" tag is present. There `get_setting_with_override` on the base name gives 1 (Sample),
	// elsewhere 0 (Stream); `get_setting` on the base name gives the base value in both cases.
	builtin_def_hint(Variant::INT, "audio/general/default_playback_type.web", 1, PROPERTY_HINT_ENUM, BUILTIN_PLAYBACK_TYPES);
	builtin_def("audio/general/text_to_speech", false, R);
	builtin_def_hint(Variant::FLOAT, "audio/general/2d_panning_strength", 0.5, PROPERTY_HINT_RANGE, "0,2,0.01", R);
	builtin_def_hint(Variant::FLOAT, "audio/general/3d_panning_strength", 0.5, PROPERTY_HINT_RANGE, "0,2,0.01", R);
	builtin_def_hint(Variant::INT, "audio/general/ios/session_category", 0, PROPERTY_HINT_ENUM, "Ambient,Multi Route,Play and Record,Playback,Record,Solo Ambient");
	builtin_def("audio/general/ios/mix_with_others", false);

	// Called here so that the input actions take the built-in orders between the audio settings
	// and `embed_subwindows`. How many orders they use depends on the input map, so the absolute
	// orders of the later settings are not fixed numbers.
	_add_builtin_input_map();

	// Descriptions of settings that start-up declares later with their values.
	custom_property_info[StringName("display/window/handheld/orientation")] = PropertyInfo(Variant::INT, "display/window/handheld/orientation", PROPERTY_HINT_ENUM, "Landscape,Portrait,Reverse Landscape,Reverse Portrait,Sensor Landscape,Sensor Portrait,Sensor");
	builtin_def("display/window/subwindows/embed_subwindows", true);
	// Written straight into the map because `set_custom_property_info` is meant for settings that
	// exist, and this one is not declared yet. Recording a description creates no setting and uses
	// up no built-in order.
	custom_property_info[StringName("display/window/vsync/vsync_mode")] = PropertyInfo(Variant::INT, "display/window/vsync/vsync_mode", PROPERTY_HINT_ENUM, "Disabled,Enabled,Adaptive,Mailbox");
	builtin_def("display/window/frame_pacing/android/enable_frame_pacing", true);
	// Stored as an index into the names, so the default 2 is the third one,
	// auto_fps_auto_pipeline.
	builtin_def_hint(Variant::INT, "display/window/frame_pacing/android/swappy_mode", 2, PROPERTY_HINT_ENUM, "pipeline_forced_on,auto_fps_pipeline_forced_on,auto_fps_auto_pipeline");
	custom_property_info[StringName("rendering/driver/threads/thread_model")] = PropertyInfo(Variant::INT, "rendering/driver/threads/thread_model", PROPERTY_HINT_ENUM, "Unsafe (deprecated),Safe,Separate");

	builtin_def("physics/2d/run_on_separate_thread", false);
	builtin_def("physics/3d/run_on_separate_thread", false);

	// Stretching: the enum names are the stored values themselves.
	builtin_def_hint(Variant::STRING, "display/window/stretch/mode", "disabled", PROPERTY_HINT_ENUM, "disabled,canvas_items,viewport", B);
	builtin_def_hint(Variant::STRING, "display/window/stretch/aspect", "keep", PROPERTY_HINT_ENUM, "ignore,keep,keep_width,keep_height,expand", B);
	builtin_def_hint(Variant::FLOAT, "display/window/stretch/scale", 1.0, PROPERTY_HINT_RANGE, "0.5,8.0,0.01", B);
	builtin_def_hint(Variant::STRING, "display/window/stretch/scale_mode", "fractional", PROPERTY_HINT_ENUM, "fractional,integer", B);

	// Debugging and compression: the compression defaults are the layer's current levels.
	builtin_def_hint(Variant::INT, "debug/settings/profiler/max_functions", 16384, PROPERTY_HINT_RANGE, "128,65535,1");
	builtin_def_hint(Variant::INT, "debug/settings/profiler/max_timestamp_query_elements", 256, PROPERTY_HINT_RANGE, "256,65535,1", R);
	// These compression defaults are read from the live statics while the constructor runs. Code
	// that changed a level before then would also change the default, and with it the value a
	// revert goes back to.
	builtin_def("compression/formats/zstd/long_distance_matching", Compression::zstd_long_distance_matching);
	builtin_def_hint(Variant::INT, "compression/formats/zstd/compression_level", Compression::zstd_level, PROPERTY_HINT_RANGE, "1,22,1");
	builtin_def_hint(Variant::INT, "compression/formats/zstd/window_log_size", Compression::zstd_window_log_size, PROPERTY_HINT_RANGE, "10,30,1");
	// The range starts at -1 because zlib takes -1 as a request for its own default level; gzip
	// below uses the same scale, while zstd starts at 1.
	builtin_def_hint(Variant::INT, "compression/formats/zlib/compression_level", Compression::zlib_level, PROPERTY_HINT_RANGE, "-1,9,1");
	builtin_def_hint(Variant::INT, "compression/formats/gzip/compression_level", Compression::gzip_level, PROPERTY_HINT_RANGE, "-1,9,1");
	builtin_def("debug/settings/crash_handler/message", "Please include this when reporting the bug to the project developer.");
	// The ".editor" tag makes this an override of the message above: a run with the "editor"
	// feature gets this text through the override read, other runs get the plain one.
	builtin_def("debug/settings/crash_handler/message.editor", "Please include this when reporting the bug on the engine's public issue tracker.");

	// Rendering, internationalisation and interface timing.
	builtin_def_hint(Variant::INT, "rendering/occlusion_culling/bvh_build_quality", 2, PROPERTY_HINT_ENUM, "Low,Medium,High", R);
	builtin_def("rendering/occlusion_culling/jitter_projection", true, R);
	builtin_def("internationalization/rendering/force_right_to_left_layout_direction", false, R);
	builtin_def_hint(Variant::INT, "internationalization/rendering/root_node_layout_direction", 0, PROPERTY_HINT_ENUM, "Based on Application Locale,Left-to-Right,Right-to-Left,Based on System Locale", B);
	builtin_def("internationalization/rendering/root_node_auto_translate", true, B);
	builtin_def_hint(Variant::INT, "gui/timers/incremental_search_max_interval_msec", 2000, PROPERTY_HINT_RANGE, "0,10000,1,or_greater");
	builtin_def_hint(Variant::FLOAT, "gui/timers/tooltip_delay_sec", 0.5, PROPERTY_HINT_RANGE, "0,5,0.01,or_greater");
	builtin_def("gui/common/snap_controls_to_pixels", true, B);
	builtin_def("gui/fonts/dynamic_fonts/use_oversampling", true, B);
	builtin_def_hint(Variant::INT, "rendering/rendering_device/vsync/frame_queue_size", 2, PROPERTY_HINT_RANGE, "2,3,1", R);
	builtin_def_hint(Variant::INT, "rendering/rendering_device/vsync/swapchain_image_count", 3, PROPERTY_HINT_RANGE, "2,4,1", R);
	builtin_def_hint(Variant::INT, "rendering/rendering_device/staging_buffer/block_size_kb", 256, PROPERTY_HINT_RANGE, "4,2048,1,or_greater");
	builtin_def_hint(Variant::INT, "rendering/rendering_device/staging_buffer/max_size_mb", 128, PROPERTY_HINT_RANGE, "1,1024,1,or_greater");
	builtin_def_hint(Variant::INT, "rendering/rendering_device/staging_buffer/texture_upload_region_size_px", 64, PROPERTY_HINT_RANGE, "1,256,1,or_greater");
	builtin_def_hint(Variant::INT, "rendering/rendering_device/staging_buffer/texture_download_region_size_px", 64, PROPERTY_HINT_RANGE, "1,256,1,or_greater");
	builtin_def("rendering/rendering_device/pipeline_cache/enable", true, R);
	// The minimum lies just above zero, which keeps a chunk size of 0 outside the range.
	builtin_def_hint(Variant::FLOAT, "rendering/rendering_device/pipeline_cache/save_chunk_size_mb", 3.0, PROPERTY_HINT_RANGE, "0.000001,64.0,0.001,or_greater");
	builtin_def_hint(Variant::INT, "rendering/rendering_device/vulkan/max_descriptors_per_pool", 64, PROPERTY_HINT_RANGE, "1,256,1,or_greater");

	// Declared first, described after.
	builtin_def("rendering/rendering_device/d3d12/max_resource_descriptors_per_frame", 16384, R);
	// Has to follow the declaration, since a description is set on an existing setting. The name
	// inside the PropertyInfo picks that setting, so both lines must spell it alike.
	set_custom_property_info(PropertyInfo(Variant::INT, "rendering/rendering_device/d3d12/max_resource_descriptors_per_frame", PROPERTY_HINT_RANGE, "512,262144"));
	builtin_def("rendering/rendering_device/d3d12/max_sampler_descriptors_per_frame", 1024, R);
	set_custom_property_info(PropertyInfo(Variant::INT, "rendering/rendering_device/d3d12/max_sampler_descriptors_per_frame", PROPERTY_HINT_RANGE, "256,2048"));
	builtin_def("rendering/rendering_device/d3d12/max_misc_descriptors_per_frame", 512, R);
	set_custom_property_info(PropertyInfo(Variant::INT, "rendering/rendering_device/d3d12/max_misc_descriptors_per_frame", PROPERTY_HINT_RANGE, "32,4096"));

	builtin_def_hint(Variant::INT, "rendering/rendering_device/d3d12/agility_sdk_version", 613, PROPERTY_HINT_RANGE, "0,10000,1,or_greater,hide_slider", R);
	builtin_def_hint(Variant::INT, "rendering/textures/canvas_textures/default_texture_filter", 1, PROPERTY_HINT_ENUM, "Nearest,Linear,Linear Mipmap,Nearest Mipmap", B);
	builtin_def_hint(Variant::INT, "rendering/textures/canvas_textures/default_texture_repeat", 0, PROPERTY_HINT_ENUM, "Disable,Enable,Mirror", B);

	// Import, input devices, locales and navigation.
	builtin_def("collada/use_ambient", false);
	builtin_def("input_devices/pointing/android/enable_long_press_as_right_click", false, B);
	builtin_def("input_devices/pointing/android/enable_pan_and_scale_gestures", false, B);
	builtin_def_hint(Variant::INT, "input_devices/pointing/android/rotary_input_scroll_axis", 1, PROPERTY_HINT_ENUM, "Horizontal,Vertical", B);
	builtin_def("input_devices/pointing/android/override_volume_buttons", false);
	builtin_def("input_devices/pointing/android/disable_scroll_deadzone", false, B);
	// Listed by its place here, after the input device settings, and not beside the other
	// "application/config/" names declared at the top: built-in order follows declaration, not the
	// path.
	builtin_def("application/config/features", PackedStringArray(), I);
	builtin_def("internationalization/locale/translation_remaps", PackedStringArray(), I);
	builtin_def("internationalization/locale/translations", PackedStringArray(), I);
	builtin_def("internationalization/locale/translations_pot_files", PackedStringArray(), I);
	builtin_def("internationalization/locale/translation_add_builtin_strings_to_pot", false, I);
	builtin_def("navigation/world/map_use_async_iterations", true);
	builtin_def("navigation/world/region_use_async_iterations", true);
	builtin_def("navigation/avoidance/thread_model/avoidance_use_multiple_threads", true);
	builtin_def("navigation/avoidance/thread_model/avoidance_use_high_priority_threads", true);
	builtin_def("navigation/pathfinding/max_threads", 4);
	builtin_def("navigation/baking/use_crash_prevention_checks", true);
	builtin_def("navigation/baking/thread_model/baking_use_multiple_threads", true);
	builtin_def("navigation/baking/thread_model/baking_use_high_priority_threads", true);
	builtin_def("navigation/2d/warnings/navmesh_edge_merge_errors", true);
	builtin_def("navigation/2d/warnings/navmesh_cell_size_mismatch", true);
	builtin_def("navigation/3d/warnings/navmesh_edge_merge_errors", true);
	builtin_def("navigation/3d/warnings/navmesh_cell_size_mismatch", true);

	// One prefix covers the actions declared above, which carry no internal flag, as well as those
	// a project adds later. The closing slash matters: without it the "input_devices/" settings
	// would match too.
	add_hidden_prefix("input/");
}

// Asks the hook for the built-in actions and declares one setting for each, in the order the input
// map lists them, so that order also becomes their listing order.
void ProjectSettings::_add_builtin_input_map() {
	// The hook is null while no input map exists. The store is then built without any built-in
	// "input/" settings, and the remaining declarations go on as usual.
	if (!service_hooks.get_builtin_actions) {
		return;
	}
	List<Pair<String, Array>, DefaultAllocator> actions;
	service_hooks.get_builtin_actions(actions);
	for (const Pair<String, Array> &action : actions) {
		// Array and dictionary are made anew on each pass, so no two actions share a container.
		// The event values themselves are put in as they come, not duplicated.
		Array events;
		for (int i = 0; i < action.second.size(); i++) {
			events.push_back(action.second[i]);
		}
		Dictionary entry;
		// Each action starts with the same dead zone; the hook supplies just names and events.
		entry["deadzone"] = 0.5;
		entry["events"] = events;
		// An action called "jump" becomes "input/jump". Should the hook list a name twice, the
		// setting already exists the second time: it keeps the first events as its value, while
		// the second entry becomes its initial value.
		_GLOBAL_DEF(String("input/") + action.first, entry);
	}
}
