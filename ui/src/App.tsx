// The screens mount here; until they exist the root stays empty.
export function App() {
  return null;
}
