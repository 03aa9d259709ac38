#pragma once
// The print job scrambler's keys. Kavora scrambles with them and Velpa
// descrambles with them, so both programs must use this one header.
//
// The alphabet and the two marker letters together are the 52 letters A-Z
// and a-z, each once: the separator and the minus letter never occur inside
// a token's letters.

namespace kz::printwire::keys {

// 50 letters; a pair of digits 00..48 becomes the letter at that index.
inline constexpr char alphabet[] = "hTqBvKzRcWmXgdPnYeJsLuAtFoiVbNwSrGyDpCjZxHlEfIaUQM";
inline constexpr char separator = 'O';  // ends every token
inline constexpr char minus = 'k';      // in front of a negative value
// Added to the codes of the second half (A) and of the first half (B).
inline constexpr int addendA = 731;
inline constexpr int addendB = 419;

}  // namespace kz::printwire::keys
