// How a stored time (timeline states, restore points) is shown: an RFC 3339 date and time as a
// short local date and time, anything else exactly as it came.
const DATE_TIME_START = /^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}/;

export function displayTime(value: string | null | undefined, language: string): string {
  const text = value ?? "";
  if (text === "" || !DATE_TIME_START.test(text)) return text;
  const date = new Date(text);
  if (Number.isNaN(date.getTime())) return text;
  try {
    const locale = language.startsWith("en") ? "en-US" : "de-DE";
    return new Intl.DateTimeFormat(locale, { dateStyle: "short", timeStyle: "short" }).format(date);
  } catch {
    return text;
  }
}
