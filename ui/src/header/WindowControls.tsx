import { AppWindow } from "../bridge/window";

/** The page's own minimise, maximise and close buttons (the window has no system title bar). */
export function WindowControls() {
  return (
    <div role="group" className="zw-window-controls">
      <button type="button" onClick={() => void AppWindow.minimize()} />
      <button type="button" onClick={() => void AppWindow.toggleMaximize()} />
      <button type="button" onClick={() => void AppWindow.close()} />
    </div>
  );
}
