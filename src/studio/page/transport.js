// KUV Studio's requests to kuv-studio: the token, which only this tab's requests carry, and
// each answer either returned or thrown as an Answer with its status and the server's message.
'use strict';

const kuvTransport = (() => {
  class Answer extends Error {
    constructor(code, text) {
      super(text);
      this.code = code;
    }
  }

  // The token comes once in the address kuv-studio printed; it is kept in this tab's storage
  // (which no other port can read) for a reload and taken out of the address bar, so that it
  // is neither bookmarked nor shown. Only requests made here can carry it: no cookie holds it.
  function takeToken() {
    const address = new URL(window.location.href);
    const given = address.searchParams.get('token');
    if (given !== null) {
      sessionStorage.setItem('kuv-studio-token', given);
      address.searchParams.delete('token');
      history.replaceState(history.state, '', address.pathname + address.search + address.hash);
    }
    return given !== null ? given : sessionStorage.getItem('kuv-studio-token') || '';
  }

  // A GET of `path` without a body, else a POST of `body` as JSON. `events` hears of a lost
  // connection, of one back, and of a 403.
  function connect(token, events) {
    return async function call(path, body) {
      let response;
      try {
        const headers = { 'X-Kuv-Token': token };
        response = await fetch(path, body === undefined ? { headers, credentials: 'omit' } : {
          method: 'POST', credentials: 'omit',
          headers: { ...headers, 'Content-Type': 'application/json' }, body: JSON.stringify(body),
        });
      } catch (error) {
        events.lost();
        throw new Answer(0, 'no connection to kuv-studio');
      }
      events.back();
      if (response.status === 403) {
        events.forbidden();
        throw new Answer(403, await response.text());
      }
      if (!response.ok) {
        let text = response.statusText;
        try {
          text = (await response.json()).error || text;
        } catch (ignored) { /* not JSON */ }
        throw new Answer(response.status, text);
      }
      return response;
    };
  }

  return { takeToken, connect };
})();
