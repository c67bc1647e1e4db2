// The program under Xvfb and a session bus.
