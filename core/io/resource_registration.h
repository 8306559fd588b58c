#pragma once

// The classes, singletons and built-in format loader and saver of the resource system, made
// and registered in one call by the core's start-up and released by its shut-down.

/// Registers Resource, MissingResource, ResourceFormatLoader, ResourceFormatSaver,
/// ResourceImporter, ResourceFormatImporterSaver, ResourceUID and JSON with its loader and saver
/// with the class registry, makes the ResourceUID singleton and registers the binary, import and
/// JSON loaders and savers. The classes
/// register once per process; the objects again after each `unregister_resource_types`.
void register_resource_types();
/// Removes the binary, import and JSON loaders and savers, clears the load tasks and translation remaps and
/// deletes the ResourceUID singleton.
void unregister_resource_types();
