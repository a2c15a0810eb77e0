// Load-time tables of the camera frame decoder.
namespace norvex {

void BuildQJPGTables() {}

}  // namespace norvex
