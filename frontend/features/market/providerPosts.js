// The provider's posts on the profile: the community's search by public user id, as pages
// { rows, total }.
export const providerPosts = {
  searchByPublicUserId: async () => ({ rows: [], total: 0 }),
}
