alias fastfetch="fastfetch --logo arch"
function fastfetch
  fastfetch -l x
end
fastfetch() { fastfetch --logo y; }