#pragma once
// The figures the store and the level flow dress: a figure's child "Stick_Man" carries the dress as the
// main texture of its renderer's material (each figure has a material of its own), and the dress
// textures come from the profile's CharacterTexturesList (dress id d of a character is texture d - 1).
#include <string>

namespace engine {
class Object;
}

namespace zoo {

class UserProfile;

namespace figures {

// The dress texture of a character, `entry` counting from 1: by position in CharacterTexturesList
// (character id k at position k - 1) or, with byCharacterID, the first record whose CharacterID is k.
// Null, with a warning in the log, when there is no such character or dress.
const std::string* dressTexture(const UserProfile& profile, int character, int dress, bool byCharacterID);
// The number of dress textures of a character by position (0 when there is none).
int dressCount(const UserProfile& profile, int character);
// Puts a texture on the figure's "Stick_Man" (its material's main texture).
void putDress(engine::Object& figure, const std::string& texture);

}  // namespace figures
}  // namespace zoo
