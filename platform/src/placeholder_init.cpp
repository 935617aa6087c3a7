// Keeps the library non-empty until the service groups are in place.
namespace plat { int layerversion() { return 1; } }
